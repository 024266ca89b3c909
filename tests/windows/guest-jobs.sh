#!/bin/bash
# SPDX-License-Identifier: MIT
# In the kernel test's guest, after guest-prefix.sh: runs each job JOBS_DIR/NAME.sh in turn, each
# in a Wine session of its own on the prefix unpacked afresh, as a boot of its own would have
# had it, and keeps its output and exit code as NAME.out and NAME.code for its test.
# usage: guest-jobs.sh JOBS_DIR
set -uo pipefail
jobs=$1
archive=/root/wine-prefix.fresh.tar
tar -cf "$archive" -C /root wine-prefix
for job in "$jobs"/*.sh; do
    name=$(basename "$job" .sh)
    echo "--- $name"
    started=$(date +%s)
    WINEPREFIX=$TARVEX_WINE_PREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$TARVEX_WINE_PREFIX" && tar -xf "$archive" -C /root
    timeout 1500 bash "$job" >"$jobs/$name.out" 2>&1
    code=$?
    echo "$code" >"$jobs/$name.code"
    echo "    exit code $code after $(($(date +%s) - started)) s"
done
WINEPREFIX=$TARVEX_WINE_PREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
