# SPDX-License-Identifier: MIT
# Run at every build (cmake -P): writes the documents that name the release (the manual pages,
# the AppStream data, the Debian changelog) from their templates, with the versions of
# cmake/Versions.cmake and the commit's date, so that they say what the program says. A file
# whose text has not changed is left as it is, so nothing after it is made again.
#   -DTEMPLATES=<template>|...  -DOUT_DIR=<folder>  -DEPOCH_TOOL=tools/source-date-epoch.sh
#   -DPROJECT_VERSION=... -DTARVEX_PACKAGE_VERSION=... -DTARVEX_RELEASE_TEXT=...
#   -DTARVEX_MAINTAINER=...
# The date is SOURCE_DATE_EPOCH when set, otherwise the commit's (as the package's file times).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND "${EPOCH_TOOL}"
        OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
endif()
# string(TIMESTAMP) takes SOURCE_DATE_EPOCH as the time, and writes English names.
string(TIMESTAMP TARVEX_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TARVEX_MAN_DATE "%B %Y" UTC)
string(TIMESTAMP TARVEX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

string(REPLACE "|" ";" TEMPLATES "${TEMPLATES}")
foreach(_template IN LISTS TEMPLATES)
    get_filename_component(_name "${_template}" NAME)
    string(REGEX REPLACE "\\.in$" "" _name "${_name}")
    configure_file("${_template}" "${OUT_DIR}/${_name}" @ONLY)
endforeach()
