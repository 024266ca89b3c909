#!/bin/bash
# SPDX-License-Identifier: MIT
# Cross-builds the Windows executables with mingw-w64: build-windows/i686 (the 32-bit program)
# and build-windows/x86_64, each with tarvex-updater.exe at its top and the Windows checks in
# tests/windows/, then the download for each (the `download` target, dist/windows):
# tarvex-updater-<version>-win32.zip and -win64.zip, with the executables, a README for whoever
# unpacked it and the licence, and the installer of each (the `msi` target, tools/make-msi.sh)
# from the same files: -win32.msi and -win64.msi. Warnings are errors. --downloads-only builds
# the programs, the zips and the installers, not the checks.
# usage: tools/build-windows.sh [--downloads-only] [OUTPUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(--target all --target download --target msi)
if [ "${1:-}" = --downloads-only ]; then
    targets=(--target download --target msi)
    shift
fi
out=${1:-"$root/build-windows"}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

for arch in i686 x86_64; do
    echo "== Windows $arch"
    cmake -S "$root" -B "$out/$arch" "${generator[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTARVEX_WERROR=ON
    cmake --build "$out/$arch" -j"${TARVEX_JOBS:-$(nproc)}" "${targets[@]}"
    ls -l "$out/$arch/tarvex-updater.exe"
done

# The downloads beside the two builds, named from cmake/Versions.cmake.
version=$(cat "$out/x86_64/package-version.txt")
rm -f "$out"/tarvex-updater-*-win32.zip "$out"/tarvex-updater-*-win64.zip \
    "$out"/tarvex-updater-*-win32.msi "$out"/tarvex-updater-*-win64.msi
for download in "$out/i686/dist/windows/tarvex-updater-$version-win32".{zip,msi} \
    "$out/x86_64/dist/windows/tarvex-updater-$version-win64".{zip,msi}; do
    cp "$download" "$out/"
    ls -l "$out/${download##*/}"
done
