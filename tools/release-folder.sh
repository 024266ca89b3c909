#!/bin/bash
# SPDX-License-Identifier: MIT
# The release folder of tools/build-release.sh, which only ever deletes what a run of its own
# put there. Each run writes .tarvex-release into the folder first and names every file there
# before writing it. A later run into the same folder removes exactly those files; a folder that
# holds anything else (the checkout it was started from, someone's notes) is refused, untouched.
# Sourced by build-release.sh; on its own it prepares a folder, which the tests use:
#   release-folder.sh prepare DIR
release_marker=.tarvex-release

# Makes DIR ready for a new release: created if missing; emptied of an earlier run's files;
# otherwise refused with the reason on stderr and status 1.
release_folder_prepare() {
    local dir=$1 entry name
    if [ -e "$dir" ] && [ ! -d "$dir" ]; then
        echo "REFUSED: $dir is not a folder" >&2
        return 1
    fi
    if [ ! -d "$dir" ]; then
        mkdir -p "$dir" && : >"$dir/$release_marker"
        return
    fi
    if [ -z "$(ls -A "$dir")" ]; then
        : >"$dir/$release_marker"
        return
    fi
    if [ ! -f "$dir/$release_marker" ]; then
        echo "REFUSED: $dir is not empty and no earlier release was built there;" \
            "give a new or empty folder (nothing was deleted)" >&2
        return 1
    fi
    # Every entry must be one the marker names, a plain file by a plain name: anything else
    # was put there by someone else.
    local -A listed=()
    while IFS= read -r name; do
        case "$name" in
            "" | . | .. | */* | "$release_marker") ;;
            *) listed[$name]=1 ;;
        esac
    done <"$dir/$release_marker"
    while IFS= read -r -d '' entry; do
        name=${entry##*/}
        [ "$name" = "$release_marker" ] && continue
        if [ -z "${listed[$name]:-}" ] || [ -L "$entry" ] || [ ! -f "$entry" ]; then
            echo "REFUSED: $dir holds $name, which no earlier release run put there;" \
                "move it away or give another folder (nothing was deleted)" >&2
            return 1
        fi
    done < <(find "$dir" -mindepth 1 -maxdepth 1 -print0)
    for name in "${!listed[@]}"; do
        rm -f -- "${dir:?}/$name"
    done
    : >"$dir/$release_marker"
}

# Names FILE (a plain name) in DIR's marker, before the run writes it.
release_folder_claim() {
    local dir=$1 name=$2
    printf '%s\n' "$name" >>"$dir/$release_marker"
}

# Copies FILE... into DIR, each named in the marker first.
release_folder_put() {
    local dir=$1 file
    shift
    for file in "$@"; do
        release_folder_claim "$dir" "${file##*/}"
        cp -- "$file" "$dir/"
    done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    case "${1:-}" in
        prepare) [ $# -eq 2 ] || { echo "usage: $0 prepare DIR" >&2; exit 2; } ;;
        *) echo "usage: $0 prepare DIR" >&2; exit 2 ;;
    esac
    release_folder_prepare "$2"
fi
