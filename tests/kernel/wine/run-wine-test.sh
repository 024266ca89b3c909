#!/bin/bash
# SPDX-License-Identifier: MIT
# The Windows command line of both word sizes under Wine in the kernel test's guest, against
# virtual devices behind the real hidraw driver: makes (or reuses) the cut-down Wine and its
# prefix, puts them in the guest's root with the x86_64 and i686 programs, and boots the guest
# with its own init (guest-init.sh).
# usage: run-wine-test.sh --kernel-cache DIR --wine-cache DIR --work DIR --guest PROGRAM
#                         --windows WINDOWS_BUILD_DIR
# Exit codes: 0 pass, 1 fail, 77 skipped (Wine, qemu or the Windows builds not there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KERNEL_CACHE="" WINE_CACHE="" WORK="" GUEST="" WINDOWS=""
while [ $# -gt 0 ]; do
    case "$1" in
    --kernel-cache) KERNEL_CACHE=$2; shift 2 ;;
    --wine-cache) WINE_CACHE=$2; shift 2 ;;
    --work) WORK=$2; shift 2 ;;
    --guest) GUEST=$2; shift 2 ;;
    --windows) WINDOWS=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
[ -n "$KERNEL_CACHE" ] && [ -n "$WINE_CACHE" ] && [ -n "$WORK" ] && [ -n "$GUEST" ] &&
    [ -n "$WINDOWS" ] || { echo "usage: see the script's header" >&2; exit 2; }

# The programs each word size runs, from tools/build-windows.sh's output.
stage="$WORK.programs"
rm -rf "$stage"
for size in 64:x86_64 32:i686; do
    bits=${size%%:*} arch=${size#*:}
    mkdir -p "$stage/win$bits"
    for f in tarvex-updater-cli.exe tests/windows/tarvex-wine-keeper.exe \
        tests/windows/tarvex-wine-port-probe.exe; do
        [ -f "$WINDOWS/$arch/$f" ] ||
            { echo "SKIPPED: $WINDOWS/$arch/$f is not built (tools/build-windows.sh)"; exit 77; }
        cp "$WINDOWS/$arch/$f" "$stage/win$bits/"
    done
done

# The cut-down Wine depends on the Wine packages, the script that makes it and the system
# libraries the programs import; one made for other inputs is never taken.
. "$here/../../../tools/test-cache.sh"
versions=$(dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' wine64 wine32:i386 2>/dev/null || true)
imports=$(for f in "$stage"/win64/*.exe; do
    x86_64-w64-mingw32-objdump -p "$f" 2>/dev/null | grep 'DLL Name' || sha256sum <"$f"
done | sort -u)
WINE_CACHE="$WINE_CACHE/$(test_cache_key "$versions" "$here/make-wine-tree.sh" "$imports")"
status=0
mkdir -p "$WINE_CACHE"
(flock 9 && bash "$here/make-wine-tree.sh" "$WINE_CACHE" "$WINDOWS/x86_64") 9>"$WINE_CACHE.lock" ||
    status=$?
[ "$status" = 0 ] || exit "$status"

# Wine and its prefix take a few hundred MB of the guest's memory, unpacked from the initramfs.
# Each case starts a Wine session of its own, up to a minute in software emulation.
exec bash "$here/../run-kernel-test.sh" --cache "$KERNEL_CACHE" --work "$WORK" --guest "$GUEST" \
    --tree "$WINE_CACHE/root" --tree "$stage" --init "$here/guest-init.sh" --memory 2048 --timeout 1500
