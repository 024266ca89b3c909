# SPDX-License-Identifier: MIT
# Two builds of one commit give the same bytes, whichever folders they are made in and whenever
# (tools/check-reproducible.sh shows it):
# - the source and build folders are mapped out of __FILE__ and the debug information, so the
#   paths read src/... and build/... wherever the tree and the build sit (the build folder is
#   mapped last: GCC tries the last map first, and a build folder may lie inside the source);
# - moc's output includes a header by its path under the target's include folders, not by a
#   path relative to the build folder (../../../..), which changes with the build folder's depth
#   and so the debug information and with it the executable's build id;
# - the Windows executables carry no link time in their PE headers;
# - folders that the install creates get fixed permissions, not the builder's umask.
# Dates come from SOURCE_DATE_EPOCH, set by the packaging steps from the commit's time
# (tools/source-date-epoch.sh).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=src
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
set(CMAKE_AUTOMOC_PATH_PREFIX ON)
if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
endif()
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
