# SPDX-License-Identifier: MIT
# The one scheme by which a release is named in the Debian package, the Windows version block
# and the files of a release, so that every newer program or firmware release sorts higher in
# all three: dpkg --compare-versions, Windows' four-part file version and a version sort of the
# file names (sort -V). Read by cmake/Versions.cmake for the build and by
# tests/versions/VersionOrder.cmake, which checks the order with dpkg itself.
#
#   tarvex_version_scheme(<program version a.b.c.d> <firmware number 0x0123> <prefix>)
# sets in the caller's scope:
#   <prefix>_RELEASE_NUMBER        the firmware number in decimal (0x0123: 291)
#   <prefix>_PACKAGE_VERSION       program version, "+fw", firmware number in decimal
#                                  (0.1.2.3+fw291). Decimal, as dpkg compares digits as numbers
#                                  and letters as text: hex digits would rank fw1.2A below fw1.29.
#   <prefix>_WINDOWS_VERSION       the four-part file version (each part 0..65535), dotted:
#                                  program major . program minor . patch x 100 + tweak .
#                                  firmware number (0.1.203.291). The program's patch must stay
#                                  below 655 and its tweak below 100, which the scheme checks.
#   <prefix>_WINDOWS_VERSION_NUMBERS the same, comma separated, as the version block takes them
function(tarvex_version_scheme program firmware prefix)
    if(NOT program MATCHES "^([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?(\\.([0-9]+))?$")
        message(FATAL_ERROR "program version ${program} is not a.b.c.d")
    endif()
    set(_parts "${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_5}" "${CMAKE_MATCH_7}")
    set(_numbers)
    foreach(_part IN LISTS _parts)
        if(_part STREQUAL "")
            set(_part 0)
        endif()
        list(APPEND _numbers ${_part})
    endforeach()
    list(GET _numbers 0 _major)
    list(GET _numbers 1 _minor)
    list(GET _numbers 2 _patch)
    list(GET _numbers 3 _tweak)
    if(_major GREATER 65535 OR _minor GREATER 65535 OR _patch GREATER 654 OR _tweak GREATER 99)
        message(FATAL_ERROR "program version ${program} does not fit the Windows file version: "
                            "major and minor up to 65535, patch up to 654, tweak up to 99")
    endif()
    if(NOT firmware MATCHES "^0x[0-9A-Fa-f]+$")
        message(FATAL_ERROR "firmware version ${firmware} is not a number such as 0x0123")
    endif()
    math(EXPR _release "${firmware}")
    if(_release GREATER 65535)
        message(FATAL_ERROR "firmware version ${firmware} is wider than 16 bits")
    endif()
    math(EXPR _patch_tweak "${_patch} * 100 + ${_tweak}")
    set(_windows ${_major} ${_minor} ${_patch_tweak} ${_release})
    list(JOIN _windows "." _windows_dotted)
    list(JOIN _windows ", " _windows_numbers)
    set(${prefix}_RELEASE_NUMBER ${_release} PARENT_SCOPE)
    set(${prefix}_PACKAGE_VERSION "${program}+fw${_release}" PARENT_SCOPE)
    set(${prefix}_WINDOWS_VERSION ${_windows_dotted} PARENT_SCOPE)
    set(${prefix}_WINDOWS_VERSION_NUMBERS "${_windows_numbers}" PARENT_SCOPE)
endfunction()
