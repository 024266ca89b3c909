#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the Wine tests of the i686 programs where 32-bit programs run: on this machine when its
# kernel runs them, otherwise in the kernel test's guest on this machine's own root
# (run-in-guest.sh), whose kernel does. There the Windows build and the test's own folder are
# writable, and the Wine prefix, whose 32-bit half only a kernel that runs 32-bit programs can
# set up, is made once and kept in the test cache as a small archive (guest-prefix.sh).
#
# The tests share one boot of the guest: each is a job, a script JOBS_DIR/NAME.sh, and
#   where-32bit-runs.sh batch KERNEL_CACHE WORK_DIR WINDOWS_BUILD_DIR JOBS_DIR
# boots the guest once and runs every job there in turn, each with a prefix of its own freshly
# unpacked, keeping its output and exit code beside it (NAME.out, NAME.code); where this
# machine runs 32-bit programs itself it does nothing. Then each test's
#   where-32bit-runs.sh job JOBS_DIR NAME
# runs its job here, or gives the output and exit code the guest kept for it.
#   where-32bit-runs.sh KERNEL_CACHE WORK_DIR WINDOWS_BUILD_DIR -- SCRIPT [ARG]...
# runs one script, with a boot of its own where it needs the guest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
loader=$(command -v wine || echo /usr/lib/wine/wine)
runs_here() { [ -x "$loader" ] && "$loader" --version >/dev/null 2>&1; }
# Why the guest cannot run the i686 tests either, if it cannot.
not_runnable() {
    [ -x "$loader" ] || { echo "Wine's 32-bit part (wine32:i386) is not installed; skipped"; return 0; }
    [ -d "$1" ] || { echo "$1 is not built (tools/build-windows.sh builds it); skipped"; return 0; }
    return 1
}
# boot KERNEL_CACHE WORK_DIR WINDOWS_BUILD_DIR [GUEST_OPTION]... -- COMMAND [ARG]...
boot() {
    local kernel_cache=$1 work=$2 build=$3 options=() prefixes
    shift 3
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    . "$here/../../tools/test-cache.sh"
    prefixes=$(test_cache_dir wine-prefix)
    bash "$here/../kernel/run-in-guest.sh" --cache "$kernel_cache" --work "$work" \
        --share "$(dirname "$build")" --share "$PWD" --share "$prefixes" "${options[@]}" -- \
        bash "$here/guest-prefix.sh" "$prefixes" "$@"
}

case "${1:-}" in
batch)
    kernel_cache=$2 work=$3 build=$4 jobs=$5
    rm -f "$jobs"/*.out "$jobs"/*.code
    runs_here && exit 0
    if reason=$(not_runnable "$build"); then
        for job in "$jobs"/*.sh; do
            echo "$reason" >"${job%.sh}.out"
            echo 77 >"${job%.sh}.code"
        done
        exit 0
    fi
    echo "this kernel does not run 32-bit programs: running $(ls "$jobs" | grep -c '\.sh$') jobs in one boot of the kernel test's guest"
    boot "$kernel_cache" "$work" "$build" --share "$jobs" --timeout 3300 -- bash "$here/guest-jobs.sh" "$jobs"
    ;;
job)
    jobs=$2 name=$3
    runs_here && exec bash "$jobs/$name.sh"
    [ -f "$jobs/$name.code" ] || { echo "FAILED: the guest's batch kept no result for $name"; exit 1; }
    cat "$jobs/$name.out"
    exit "$(cat "$jobs/$name.code")"
    ;;
*)
    kernel_cache=$1 work=$2 build=$3
    shift 3
    [ "${1:-}" = -- ] && shift
    runs_here && exec "$@"
    reason=$(not_runnable "$build") && { echo "$reason"; exit 77; }
    echo "this kernel does not run 32-bit programs: running $(basename "$1") in the kernel test's guest"
    boot "$kernel_cache" "$work" "$build" --timeout 1500 -- "$@"
    ;;
esac
