#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds everything a release ships, from the commit checked out, into one folder:
#   tarvex-updater_<version>_<arch>.deb          the Debian package
#   tarvex-updater-<version>-win32.zip, -win64   the Windows downloads (i686, x86_64)
#   tarvex-updater-<version>.tar.gz              the source: git archive of the commit
#   build-environment.txt                        the Debian packages it was built with
#   SHA256SUMS                                   over all of the above
# <version> is the program's version and the firmware release it carries (0.1.2.3+fw291), from
# cmake/Versions.cmake. Two runs on one commit give the same bytes (tools/check-reproducible.sh):
# every date is the commit's, and the build folders are mapped out of the programs.
# Whoever publishes a release sets TARVEX_MAINTAINER ("Name <address>") and TARVEX_HOMEPAGE;
# unset, the package says plainly that they are.
# usage: tools/build-release.sh [RELEASE_DIR [BUILD_DIR]]   (default: release/, build-release/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
out=$(realpath -m "${1:-$root/release}")
work=$(realpath -m "${2:-$root/build-release}")
"$root/tools/setup-deps.sh" release

# The same environment for every build: the commit's time, UTC, one locale, one umask.
SOURCE_DATE_EPOCH=$("$root/tools/source-date-epoch.sh")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
in_git=0
# A checkout of its own, not a tree from the source tarball (which may be unpacked inside one).
if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
    in_git=1
    if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
        echo "WARNING: the working tree differs from the commit: the packages are not the commit's"
    fi
fi

rm -rf "$out"
mkdir -p "$out"

echo "== Linux ($work/linux)"
# Unset, the maintainer is dropped from the cache, so an earlier run's value cannot linger.
maintainer=(-UTARVEX_MAINTAINER)
[ -z "${TARVEX_MAINTAINER:-}" ] || maintainer=(-DTARVEX_MAINTAINER="$TARVEX_MAINTAINER")
cmake -S "$root" -B "$work/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DTARVEX_WERROR=ON -DTARVEX_HOMEPAGE="${TARVEX_HOMEPAGE:-}" "${maintainer[@]}"
cmake --build "$work/linux" -j"${TARVEX_JOBS:-2}"
rm -rf "$work/deb"
cpack -G DEB --config "$work/linux/CPackConfig.cmake" -B "$work/deb"
cp "$work/deb"/tarvex-updater_*.deb "$out/"
version=$(cat "$work/linux/package-version.txt")

echo "== Windows ($work/windows)"
"$root/tools/build-windows.sh" --downloads-only "$work/windows"
cp "$work/windows"/tarvex-updater-"$version"-win32.zip "$work/windows"/tarvex-updater-"$version"-win64.zip "$out/"

if [ "$in_git" = 1 ]; then
    echo "== Source"
    git -C "$root" archive --format=tar.gz --prefix="tarvex-updater-$version/" \
        -o "$out/tarvex-updater-$version.tar.gz" HEAD
else
    echo "== Source: not a git checkout (a tree from the source tarball): no tarball made"
fi

# What it was built with: a second build with these versions gives the same bytes.
"$root/tools/setup-deps.sh" --list release | sort | xargs dpkg-query -W \
    -f='${binary:Package} ${Version}\n' >"$out/build-environment.txt"

(cd "$out" && LC_ALL=C ls | grep -vx SHA256SUMS | xargs sha256sum >SHA256SUMS)
echo "== Release $version in $out"
cat "$out/SHA256SUMS"
[ -n "${TARVEX_MAINTAINER:-}" ] ||
    echo "NOTE: TARVEX_MAINTAINER is unset: the package names no maintainer; not for publishing"
