#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds everything a release ships, from the commit checked out, into one folder:
#   tarvex-updater_<version>_<arch>.deb          the Debian package
#   tarvex-updater-<version>-win32.zip, -win64   the Windows downloads (i686, x86_64)
#   tarvex-updater-<version>-win32.msi, -win64   their installers
#   tarvex-updater-<version>.tar.gz              the source: git archive of the commit
#   build-environment.txt                        the Debian packages it was built with
#   SHA256SUMS                                   over all of the above
#   SHA256SUMS.asc, release-key.asc              its OpenPGP signature and the key's public
#                                                half, when a key is given
# With an Authenticode key (tools/sign-release.sh says how it is given) the Windows programs in
# the zips and installers, and the installers themselves, are signed; without one they are not,
# and the script says so. Signing leaves the programs' bytes otherwise as built: a signed
# program with its signature removed is the unsigned program of the same commit.
# <version> is the program's version and the firmware release it carries (0.1.2.3+fw291), from
# cmake/Versions.cmake. Two runs on one commit give the same bytes (tools/check-reproducible.sh):
# every date is the commit's, and the build folders are mapped out of the programs.
# Whoever publishes a release sets TARVEX_MAINTAINER ("Name <address>") and TARVEX_HOMEPAGE;
# unset, the package says plainly that they are.
# RELEASE_DIR must be new, empty or one an earlier run filled: the run removes only the files an
# earlier one put there (tools/release-folder.sh) and refuses any other folder before it starts.
# usage: tools/build-release.sh [RELEASE_DIR [BUILD_DIR]]   (default: release/, build-release/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
out=$(realpath -m "${1:-$root/release}")
work=$(realpath -m "${2:-$root/build-release}")
# shellcheck source=tools/release-folder.sh
. "$root/tools/release-folder.sh"
# shellcheck source=tools/sign-release.sh
. "$root/tools/sign-release.sh"
release_folder_prepare "$out"
signing_load_settings
signing_check_keys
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

echo "== Linux ($work/linux)"
# Unset, the maintainer is dropped from the cache, so an earlier run's value cannot linger.
maintainer=(-UTARVEX_MAINTAINER)
[ -z "${TARVEX_MAINTAINER:-}" ] || maintainer=(-DTARVEX_MAINTAINER="$TARVEX_MAINTAINER")
cmake -S "$root" -B "$work/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DTARVEX_WERROR=ON -DTARVEX_HOMEPAGE="${TARVEX_HOMEPAGE:-}" "${maintainer[@]}"
cmake --build "$work/linux" -j"${TARVEX_JOBS:-2}"
rm -rf "$work/deb"
cpack -G DEB --config "$work/linux/CPackConfig.cmake" -B "$work/deb"
release_folder_put "$out" "$work/deb"/tarvex-updater_*.deb
version=$(cat "$work/linux/package-version.txt")

echo "== Windows ($work/windows)"
"$root/tools/build-windows.sh" --downloads-only "$work/windows"
if signing_has_authenticode_key; then
    # The programs signed, then the zip and the installer made again from them, as the build
    # made the unsigned ones, and the installer signed.
    for arch in i686 x86_64; do
        bits=32
        [ "$arch" = i686 ] || bits=64
        build=$work/windows/$arch
        signed=$work/signed/$arch
        name=tarvex-updater-$version-win$bits
        echo "== Signing the $arch programs and installer ($signed)"
        rm -rf "$signed"
        mkdir -p "$signed/programs"
        for program in tarvex-updater tarvex-updater-cli; do
            signing_authenticode "$build/$program.exe" "$signed/programs/$program.exe"
        done
        members=("$signed/programs/tarvex-updater.exe" "$signed/programs/tarvex-updater-cli.exe"
            "$build/dist/windows/stage/README.txt" "$build/dist/windows/stage/LICENSE.txt")
        "$root/tools/make-zip.sh" "$signed/$name.zip" "${members[@]}"
        "$root/tools/make-msi.sh" "$signed/unsigned.msi" "$arch" "$version" \
            "$(cat "$build/msi-version.txt")" "${members[@]}"
        signing_authenticode "$signed/unsigned.msi" "$signed/$name.msi"
        release_folder_put "$out" "$signed/$name.zip" "$signed/$name.msi"
    done
else
    echo "NOTE: no Authenticode key given: the Windows programs and installers are unsigned"
    release_folder_put "$out" "$work/windows/tarvex-updater-$version"-win{32,64}.{zip,msi}
fi

if [ "$in_git" = 1 ]; then
    echo "== Source"
    release_folder_claim "$out" "tarvex-updater-$version.tar.gz"
    git -C "$root" archive --format=tar.gz --prefix="tarvex-updater-$version/" \
        -o "$out/tarvex-updater-$version.tar.gz" HEAD
else
    echo "== Source: not a git checkout (a tree from the source tarball): no tarball made"
fi

# What it was built with: a second build with these versions gives the same bytes.
release_folder_claim "$out" build-environment.txt
"$root/tools/setup-deps.sh" --list release | sort | xargs dpkg-query -W \
    -f='${binary:Package} ${Version}\n' >"$out/build-environment.txt"

if signing_has_checksum_key; then
    release_folder_claim "$out" release-key.asc
    signing_public_key "$out/release-key.asc"
fi
release_folder_claim "$out" SHA256SUMS
(cd "$out" && LC_ALL=C ls | grep -vx SHA256SUMS | xargs sha256sum >SHA256SUMS)
echo "== Release $version in $out"
cat "$out/SHA256SUMS"
if signing_has_checksum_key; then
    release_folder_claim "$out" SHA256SUMS.asc
    signing_checksums "$out"
    echo "SHA256SUMS signed by $TARVEX_RELEASE_KEY"
else
    echo "NOTE: no release key given (TARVEX_RELEASE_KEY): SHA256SUMS is unsigned"
fi
[ -n "${TARVEX_MAINTAINER:-}" ] ||
    echo "NOTE: TARVEX_MAINTAINER is unset: the package names no maintainer; not for publishing"
