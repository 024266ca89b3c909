# SPDX-License-Identifier: MIT
# Run by cpack on the staged install, before it packs: every folder rwxr-xr-x. CMake creates
# them with mkdir, which the umask of whoever runs cpack narrows despite
# CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS; the package must not depend on that umask.
file(GLOB_RECURSE _folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(_folder IN LISTS _folders)
    if(IS_DIRECTORY "${_folder}" AND NOT IS_SYMLINK "${_folder}")
        file(CHMOD "${_folder}" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
endforeach()
