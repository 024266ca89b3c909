# SPDX-License-Identifier: MIT
# Fails when any executable in EXECUTABLES (a list) loads a Qt library: ldd names every shared
# library the executable pulls in, directly or through another.
if(NOT EXECUTABLES)
    message(FATAL_ERROR "no executables to check")
endif()
foreach(_exe IN LISTS EXECUTABLES)
    execute_process(COMMAND ldd ${_exe} OUTPUT_VARIABLE _libraries RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        message(FATAL_ERROR "ldd could not read ${_exe}")
    endif()
    if(_libraries MATCHES "libQt")
        message(FATAL_ERROR "${_exe} links a Qt library:\n${_libraries}")
    endif()
    message(STATUS "${_exe}: no Qt library")
endforeach()
