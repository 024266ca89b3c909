#!/bin/bash
# SPDX-License-Identifier: MIT
# Shows that the packages are reproducible: builds the Debian package, the two Windows zips and
# the two Windows installers a second time, in another folder, later, under another umask (but
# for cpack), time zone and locale, and compares them byte for byte with the first build's. The first build is one
# already made: a Linux build folder (its package is made here with cpack) and a folder of
# tools/build-windows.sh. The second Linux build is configured with the first one's options and
# builds only what the package holds. Where two files differ, diffoscope (if installed) shows how.
#   check-reproducible.sh LINUX_BUILD WINDOWS_OUT SCRATCH_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
first_linux=$(realpath "$1")
first_windows=$(realpath "$2")
scratch=$(realpath -m "$3")
fail() { echo "FAILED: $*"; exit 1; }
[ -f "$first_linux/CMakeCache.txt" ] || fail "$first_linux is not a configured build"
rm -rf "$scratch"
mkdir -p "$scratch/first"

# The first build's options, as its cache holds them.
options=()
while IFS= read -r entry; do
    options+=("-D$entry")
done < <(cmake -N -LA "$first_linux" 2>/dev/null |
    grep -E '^(CMAKE_BUILD_TYPE|BUILD_TESTING|TARVEX_[A-Z_]+):')
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$first_linux/CMakeCache.txt")

# cpack runs under umask 022, as every script that packages does: CPack's ar writer gives the
# package's three members the modes of the files it wrote, which the umask narrows.
umask 022
echo "== The first build's package ($first_linux)"
cpack -G DEB --config "$first_linux/CPackConfig.cmake" -B "$scratch/first/deb" >/dev/null ||
    fail "cpack failed on $first_linux"

# The second build: a folder two levels deeper, and a different umask, time zone and locale.
second="$scratch/second/build"
echo "== The second build ($second)"
(
    set -e
    umask 077
    export TZ=Pacific/Kiritimati LC_ALL=C
    # A real second build: nothing compiled is taken from the first one's cache.
    export CCACHE_DISABLE=1
    unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
    cmake -S "$root" -B "$second/linux" -G "$generator" "${options[@]}" >/dev/null
    cmake --build "$second/linux" -j"${TARVEX_JOBS:-2}" --target tarvex-updater \
        tarvex-updater-cli tarvex_dist_compressed tarvex_dist_readme
    (umask 022 && cpack -G DEB --config "$second/linux/CPackConfig.cmake" -B "$second/deb" >/dev/null)
    "$root/tools/build-windows.sh" --downloads-only "$second/windows" >/dev/null
) || fail "the second build failed"

status=0
compare() {
    local first=$1 second=$2
    [ -f "$first" ] || { echo "FAILED: $first is missing"; status=1; return; }
    [ -f "$second" ] || { echo "FAILED: $second is missing"; status=1; return; }
    if cmp -s "$first" "$second"; then
        echo "same bytes: ${first##*/} ($(sha256sum <"$first" | cut -c1-16)...)"
        return
    fi
    echo "FAILED: ${first##*/} differs between the two builds"
    status=1
    if command -v diffoscope >/dev/null; then
        diffoscope --text - --max-report-size 200000 "$first" "$second"
    fi
}
version=$(cat "$first_linux/package-version.txt")
compare "$scratch/first/deb"/tarvex-updater_"$version"_*.deb "$second/deb"/tarvex-updater_"$version"_*.deb
for bits in 32 64; do
    for kind in zip msi; do
        name=tarvex-updater-$version-win$bits.$kind
        compare "$first_windows/$name" "$second/windows/$name"
    done
done
[ "$status" -eq 0 ] && echo "the Debian package, both zips and both installers are reproducible"
exit "$status"
