# SPDX-License-Identifier: MIT
# Installs the udev component into a scratch prefix and checks the rule that lands there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                        --component udev
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(rule "${PREFIX}/lib/udev/rules.d/70-tarvex-updater.rules")
if(NOT EXISTS "${rule}")
    message(FATAL_ERROR "not installed: ${rule}")
endif()
file(STRINGS "${rule}" lines REGEX "^[^#]")
# Each line: the user at the seat (uaccess) and the group plugdev, read and write, nobody else.
foreach(line IN LISTS lines)
    if(NOT line MATCHES "SUBSYSTEM==\"hidraw\"" OR NOT line MATCHES "TAG\\+=\"uaccess\"")
        message(FATAL_ERROR "rule without hidraw match or uaccess tag: ${line}")
    endif()
    if(NOT line MATCHES "GROUP=\"plugdev\"" OR NOT line MATCHES "MODE=\"0660\"")
        message(FATAL_ERROR "rule does not give the node to plugdev with mode 0660: ${line}")
    endif()
endforeach()
string(REGEX MATCH "ATTRS\\{idVendor\\}==\"0483\", ATTRS\\{idProduct\\}==\"df66\"" usb "${lines}")
if(NOT usb)
    message(FATAL_ERROR "no rule for the USB ids 0483:df66 in lowercase hex")
endif()
