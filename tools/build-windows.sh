#!/bin/bash
# SPDX-License-Identifier: MIT
# Cross-builds the Windows executables with mingw-w64: build-windows/i686 (the 32-bit program)
# and build-windows/x86_64, each with tarvex-updater.exe at its top and the Windows checks in
# tests/windows/, then the download for each: tarvex-updater-1.23-win32.zip and -win64.zip with
# the executables, the README and the licence as text files. Warnings are errors.
# usage: tools/build-windows.sh [OUTPUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-windows"}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

for arch in i686 x86_64; do
    echo "== Windows $arch"
    cmake -S "$root" -B "$out/$arch" "${generator[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTARVEX_WERROR=ON
    cmake --build "$out/$arch" -j"$(nproc)"
    ls -l "$out/$arch/tarvex-updater.exe"
done

# The zips: text files with Windows line ends, so Notepad shows them as written.
release=1.23
stage="$out/zip-stage"
for arch in i686 x86_64; do
    case "$arch" in i686) bits=32 ;; x86_64) bits=64 ;; esac
    zip_file="$out/tarvex-updater-$release-win$bits.zip"
    rm -rf "$stage" "$zip_file"
    mkdir -p "$stage"
    for exe in tarvex-updater.exe tarvex-updater-cli.exe; do
        [ ! -f "$out/$arch/$exe" ] || cp "$out/$arch/$exe" "$stage/"
    done
    sed 's/$/\r/' "$root/README.md" >"$stage/README.txt"
    sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
    (cd "$stage" && zip -X -q "$zip_file" ./*)
    rm -rf "$stage"
    ls -l "$zip_file"
done
