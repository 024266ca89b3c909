# SPDX-License-Identifier: MIT
# Read by cpack before it packages: the time of every file in the package, and of the package's
# own members, is SOURCE_DATE_EPOCH (which CPack's archive writer and dpkg-deb honour), taken
# from the commit unless the caller has set it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND "${CPACK_TARVEX_SOURCE_DATE_EPOCH_TOOL}"
        OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
endif()
