# SPDX-License-Identifier: MIT
# The two versions of the program, each read from the one place it lives, and every name the
# build gives them (the payload, the Windows resources and manifest, the package, the documents,
# an installer). The names a release is known by follow cmake/VersionScheme.cmake, which says why
# they sort.
#   PROJECT_VERSION        the program's own version, from project() in CMakeLists.txt
#                          (0.1.2.3); --version prints it
#   TARVEX_VERSION_NUMBERS its four numbers, comma separated (0, 1, 2, 3): the version block's
#                          product version
#   TARVEX_FILE_VERSION    the built-in release's version number, from
#                          firmware/release/version.txt (0x0123: major in the high byte)
#   TARVEX_RELEASE         the release as the window formats it, without the V (1.23)
#   TARVEX_RELEASE_TEXT    as the window shows it (V1.23)
#   TARVEX_RELEASE_NUMBER  TARVEX_FILE_VERSION in decimal (291)
#   TARVEX_PACKAGE_VERSION the two together, as the Debian package, the AppStream release and
#                          every file of a release are named (0.1.2.3+fw291); the build
#                          folder's package-version.txt holds it for the release scripts
#   TARVEX_WINDOWS_VERSION the four-part file version of the Windows programs, program and
#                          release together (0.1.203.291); an installer's version comes from it
#   TARVEX_WINDOWS_VERSION_NUMBERS the same, comma separated (0, 1, 203, 291): the version
#                          block's file version
# The folder the release set is read from is TARVEX_RELEASE_DIR (firmware/release unless set).
set(TARVEX_RELEASE_DIR ${PROJECT_SOURCE_DIR}/firmware/release CACHE PATH
    "The firmware release set the program carries: image.bin, checksums.txt, version.txt")
set(_version_file ${TARVEX_RELEASE_DIR}/version.txt)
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

include(${CMAKE_CURRENT_LIST_DIR}/VersionScheme.cmake)
tarvex_version_scheme(${PROJECT_VERSION} ${TARVEX_FILE_VERSION} TARVEX)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package-version.txt
     CONTENT "${TARVEX_PACKAGE_VERSION}\n")
