#!/bin/bash
# SPDX-License-Identifier: MIT
# In the kernel test's guest: gives the Wine tests a prefix with both halves set up, then runs
# the test. The prefix is kept as an archive in CACHE_DIR (the test cache, tools/test-cache.sh),
# under a key of the Wine packages' versions and this script, so it is made again whenever one
# of them changes. Making it takes wineboot minutes under software emulation; its modules
# become links into the Wine tree first, which takes the prefix from over a gigabyte down to a
# few megabytes. Later runs, of this test command or a later one, unpack it.
# usage: guest-prefix.sh CACHE_DIR SCRIPT [ARG]...
#        guest-prefix.sh --archive CACHE_DIR    the archive's path, for this machine's packages
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/test-cache.sh"
only_name=false
[ "$1" != --archive ] || { only_name=true; shift; }
cache=$1
shift
export TARVEX_WINE_PREFIX=/root/wine-prefix
versions=$(dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' wine64 wine32:i386 2>/dev/null || true)
archive="$cache/wow64-$(test_cache_key "$versions" "$here/guest-prefix.sh").tar.gz"
! $only_name || { echo "$archive"; exit 0; }
if [ -f "$archive" ]; then
    tar -xzf "$archive" -C /root
else
    echo "making a Wine prefix with its 32-bit half (kept as $archive)"
    started=$(date +%s)
    WINEPREFIX=$TARVEX_WINE_PREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=" \
        /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    [ -f "$TARVEX_WINE_PREFIX/system.reg" ] || { echo "wineboot made no prefix"; exit 1; }
    link_modules() {
        local folder=$1 modules=$2 f name
        for f in "$modules"/*; do
            name=$(basename "$f")
            [ ! -f "$folder/$name" ] || ! cmp -s "$folder/$name" "$f" || ln -sf "$f" "$folder/$name"
        done
    }
    windows=$TARVEX_WINE_PREFIX/drive_c/windows
    link_modules "$windows/system32" /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
    link_modules "$windows/syswow64" /usr/lib/i386-linux-gnu/wine/i386-windows
    # Written whole under another name first: a run that ends midway leaves no archive behind
    # that a later one would take. Archives of other keys are stale.
    tar -czf "$archive.$$.part" -C /root wine-prefix
    find "$cache" -maxdepth 1 -name 'wow64-*.tar.gz' ! -name "${archive##*/}" -delete
    mv "$archive.$$.part" "$archive"
    echo "prefix made in $(($(date +%s) - started)) s ($(du -h "$archive" | cut -f1))"
fi
exec "$@"
