# SPDX-License-Identifier: MIT
# tarvex_release_documents(<target> <folder> <template>...): a target, made at every build, that
# writes the templates into <folder> without their .in, naming the release and the commit's
# date (WriteReleaseDocuments.cmake). Whatever reads one of the files depends on <target>.
function(tarvex_release_documents target folder)
    set(_outputs)
    foreach(_template IN LISTS ARGN)
        get_filename_component(_name "${_template}" NAME)
        string(REGEX REPLACE "\\.in$" "" _name "${_name}")
        list(APPEND _outputs ${folder}/${_name})
    endforeach()
    list(JOIN ARGN "|" _templates) # one argument, whichever shell passes it on
    if(NOT DEFINED TARVEX_MAINTAINER)
        set(TARVEX_MAINTAINER "")
    endif()
    add_custom_target(${target} ALL
        COMMAND ${CMAKE_COMMAND} "-DTEMPLATES=${_templates}" -DOUT_DIR=${folder}
                -DEPOCH_TOOL=${PROJECT_SOURCE_DIR}/tools/source-date-epoch.sh
                -DPROJECT_VERSION=${PROJECT_VERSION}
                -DTARVEX_PACKAGE_VERSION=${TARVEX_PACKAGE_VERSION}
                -DTARVEX_RELEASE_TEXT=${TARVEX_RELEASE_TEXT}
                "-DTARVEX_MAINTAINER=${TARVEX_MAINTAINER}"
                -P ${PROJECT_SOURCE_DIR}/dist/WriteReleaseDocuments.cmake
        BYPRODUCTS ${_outputs}
        DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/dist/WriteReleaseDocuments.cmake
        VERBATIM)
endfunction()
