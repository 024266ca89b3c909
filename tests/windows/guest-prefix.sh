#!/bin/bash
# SPDX-License-Identifier: MIT
# In the kernel test's guest: gives the Wine tests a prefix with both halves set up, then runs
# the test. The first run makes it with wineboot (minutes under software emulation) and keeps it
# as BUILD/wine-prefix-wow64.tar.gz; its modules become links into the Wine tree first, which
# takes the prefix from over a gigabyte down to a few megabytes. Later runs unpack it.
# usage: guest-prefix.sh WINDOWS_BUILD_DIR SCRIPT [ARG]...
set -euo pipefail
build=$1
shift
archive="$build/wine-prefix-wow64.tar.gz"
export TARVEX_WINE_PREFIX=/root/wine-prefix
# Made again when Wine changes.
stamp="$(dpkg-query -W -f='${Version}' wine64 2>/dev/null || true)"
if [ -f "$archive" ] && [ "$(cat "$archive.stamp" 2>/dev/null)" = "$stamp" ]; then
    tar -xzf "$archive" -C /root
else
    echo "making a Wine prefix with its 32-bit half (once per Windows build folder)"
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
    tar -czf "$archive.part" -C /root wine-prefix
    mv "$archive.part" "$archive"
    echo "$stamp" >"$archive.stamp"
    echo "prefix made in $(($(date +%s) - started)) s, kept as $archive ($(du -h "$archive" | cut -f1))"
fi
exec "$@"
