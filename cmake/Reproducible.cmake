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
# - folders that the install creates get fixed permissions, not the builder's umask;
# - the shipped Windows programs end on an 8-byte boundary with their checksum made over them
#   (tarvex_signable_executable), so that a signed release with its signature removed is the
#   build's bytes again.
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

# Makes TARGET's executable what removing an Authenticode signature gives back
# (tools/pe-signable.py). Called in the folder that defines the target.
function(tarvex_signable_executable target)
    if(WIN32)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/pe-signable.py $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
endfunction()
