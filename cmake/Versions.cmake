# SPDX-License-Identifier: MIT
# The two versions of the program, each read from the one place it lives, for every part of the
# build that states them (the payload, the Windows resources and manifest, the package):
#   PROJECT_VERSION        the program's own version, from project() in CMakeLists.txt;
#                          TARVEX_VERSION_NUMBERS: its four numbers, comma separated, as the
#                          Windows version block takes them
#   TARVEX_FILE_VERSION    the built-in release's version number, from
#                          firmware/release/version.txt (0x0123: major in the high byte);
#                          TARVEX_RELEASE: as the package names it (1.23);
#                          TARVEX_RELEASE_TEXT: as the window shows it (V1.23)
#   TARVEX_PACKAGE_VERSION the two together, as every file of a release is named
#                          (0.1.2.3+fw1.23: the program's version first, so a newer program
#                          sorts after an older one); the build folder's package-version.txt
#                          holds it for the release script
set(_version_file ${PROJECT_SOURCE_DIR}/firmware/release/version.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_version_file})
file(STRINGS ${_version_file} _version_lines REGEX "^0x[0-9A-Fa-f]+$")
if(NOT _version_lines)
    message(FATAL_ERROR "${_version_file} holds no version such as 0x0123")
endif()
list(GET _version_lines 0 TARVEX_FILE_VERSION)

# Major in hexadecimal, minor in two hexadecimal digits, as the window formats a version.
math(EXPR _major "${TARVEX_FILE_VERSION} >> 8" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR _minor "(${TARVEX_FILE_VERSION} & 0xFF) + 0x100" OUTPUT_FORMAT HEXADECIMAL)
string(SUBSTRING ${_major} 2 -1 _major)
string(SUBSTRING ${_minor} 3 2 _minor)
string(TOUPPER "${_major}.${_minor}" TARVEX_RELEASE)
set(TARVEX_RELEASE_TEXT "V${TARVEX_RELEASE}")

set(TARVEX_VERSION_NUMBERS)
foreach(_part MAJOR MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${_part} STREQUAL "")
        list(APPEND TARVEX_VERSION_NUMBERS 0)
    else()
        list(APPEND TARVEX_VERSION_NUMBERS ${PROJECT_VERSION_${_part}})
    endif()
endforeach()
list(JOIN TARVEX_VERSION_NUMBERS ", " TARVEX_VERSION_NUMBERS)

set(TARVEX_PACKAGE_VERSION "${PROJECT_VERSION}+fw${TARVEX_RELEASE}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package-version.txt
     CONTENT "${TARVEX_PACKAGE_VERSION}\n")
