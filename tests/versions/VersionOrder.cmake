# SPDX-License-Identifier: MIT
# Every newer release sorts higher: for program versions and firmware releases that cross the
# digit-to-letter boundaries of their hexadecimal numbers, the names the build gives a release
# (cmake/VersionScheme.cmake, the computation the build itself runs) must come out in the
# release order in dpkg --compare-versions, in Windows' four-part file version and in a version
# sort of the release's file names.
#   cmake -DSCHEME=cmake/VersionScheme.cmake -P VersionOrder.cmake
include(${SCHEME})
find_program(DPKG dpkg REQUIRED)
find_program(SORT sort REQUIRED)

# Oldest first: each program version with each firmware release, the program counting first.
set(programs 0.1.2.3 0.1.2.9 0.1.2.10 0.1.9.0 0.1.10.0 0.2.0.0 1.0.0.0)
set(firmwares 0x0109 0x010A 0x0110 0x01FF 0x0200)
set(releases)
foreach(program IN LISTS programs)
    foreach(firmware IN LISTS firmwares)
        list(APPEND releases "${program}/${firmware}")
    endforeach()
endforeach()

set(package_versions)
set(windows_versions)
set(file_names)
foreach(release IN LISTS releases)
    string(REPLACE "/" ";" parts "${release}")
    list(GET parts 0 program)
    list(GET parts 1 firmware)
    tarvex_version_scheme(${program} ${firmware} V)
    list(APPEND package_versions ${V_PACKAGE_VERSION})
    list(APPEND windows_versions ${V_WINDOWS_VERSION})
    list(APPEND file_names "tarvex-updater_${V_PACKAGE_VERSION}_amd64.deb")
endforeach()
list(LENGTH releases count)
math(EXPR last "${count} - 1")
set(failures 0)

# Windows compares the four parts as numbers, left to right.
function(windows_less a b out)
    string(REPLACE "." ";" a "${a}")
    string(REPLACE "." ";" b "${b}")
    foreach(i 0 1 2 3)
        list(GET a ${i} x)
        list(GET b ${i} y)
        if(x GREATER 65535 OR y GREATER 65535)
            set(${out} FALSE PARENT_SCOPE)
            return()
        endif()
        if(x LESS y)
            set(${out} TRUE PARENT_SCOPE)
            return()
        elseif(x GREATER y)
            set(${out} FALSE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# Each release against the next: all three orders are total, so neighbours in order put the
# whole list in order.
foreach(i RANGE 1 ${last})
    math(EXPR previous "${i} - 1")
    list(GET releases ${previous} older)
    list(GET package_versions ${previous} older_package)
    list(GET windows_versions ${previous} older_windows)
    list(GET releases ${i} newer)
    list(GET package_versions ${i} newer_package)
    list(GET windows_versions ${i} newer_windows)
    execute_process(COMMAND ${DPKG} --compare-versions ${older_package} lt ${newer_package}
                    RESULT_VARIABLE lower)
    if(NOT lower EQUAL 0)
        message(SEND_ERROR "dpkg: ${older_package} (${older}) does not sort below "
                           "${newer_package} (${newer})")
        math(EXPR failures "${failures} + 1")
    endif()
    windows_less(${older_windows} ${newer_windows} windows_lower)
    if(NOT windows_lower)
        message(SEND_ERROR "Windows file version: ${older_windows} (${older}) does not sort "
                           "below ${newer_windows} (${newer})")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

# The file names, handed over newest first, come back in release order.
set(reversed ${file_names})
list(REVERSE reversed)
list(JOIN reversed "\n" unsorted)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/version-order-names.txt "${unsorted}\n")
execute_process(COMMAND ${SORT} -V ${CMAKE_CURRENT_BINARY_DIR}/version-order-names.txt
                OUTPUT_VARIABLE sorted OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
list(JOIN file_names "\n" expected)
if(NOT sorted STREQUAL expected)
    message(SEND_ERROR "sort -V puts the file names in another order:\n${sorted}\n"
                       "expected:\n${expected}")
    math(EXPR failures "${failures} + 1")
endif()
file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/version-order-names.txt)

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} release pairs out of order")
endif()
message(STATUS "${count} releases in order in dpkg, the Windows file version and the file names")
