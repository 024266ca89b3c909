#!/bin/bash
# Cross-builds the Windows executables with mingw-w64: build-windows/i686 (the 32-bit program)
# and build-windows/x86_64, each with tarvex-updater.exe at its top and the Windows checks in
# tests/windows/. Warnings are errors.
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
