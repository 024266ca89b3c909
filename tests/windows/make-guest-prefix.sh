#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the Wine prefix with its 32-bit half that the guest's Wine tests on this machine's root
# unpack (guest-prefix.sh), once and before them: they run side by side, and on a test cache
# without it each would make its own. Does nothing where the cache has it, or where no guest
# runs Wine here (those tests then skip themselves for the same reason).
# usage: make-guest-prefix.sh KERNEL_CACHE WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/test-cache.sh"
prefixes=$(test_cache_dir wine-prefix)
archive=$(bash "$here/guest-prefix.sh" --archive "$prefixes")
[ ! -f "$archive" ] || { echo "kept from an earlier run: $archive"; exit 0; }
[ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wine ] ||
    { echo "Wine with its 32-bit part is not installed: no prefix to make"; exit 0; }
status=0
bash "$here/../kernel/run-in-guest.sh" --cache "$1" --work "$2" --share "$prefixes" \
    --timeout 1500 -- bash "$here/guest-prefix.sh" "$prefixes" true || status=$?
[ "$status" != 77 ] || { echo "no guest here: no prefix to make"; exit 0; }
exit "$status"
