#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages a task needs, if any is missing. Idempotent; uses sudo only when
# not run as root.
#   setup-deps.sh run    building and running the window (tools/run-updater.sh, run-demo.sh)
#   setup-deps.sh deb    building the Debian package (tools/build-deb.sh)
#   setup-deps.sh release  building a release (tools/build-release.sh): the package, the
#                        Windows downloads and their READMEs
#   setup-deps.sh test   all of the above, plus what the tests, the Windows build, the package
#                        and the screenshots need (tools/run-tests.sh; the default)
#   setup-deps.sh --list SET   prints the set's packages instead
set -eu
list_only=0
if [ "${1:-}" = --list ]; then
    list_only=1
    shift
fi
set_name="${1:-test}"

# Build and run: compiler, CMake, Qt 6 Widgets (with its Wayland platform), hidapi, sd-bus
# (logind's inhibitor lock while an update writes), a font.
RUN_PACKAGES="cmake ninja-build g++ make pkg-config qt6-base-dev qt6-wayland libgl-dev
libhidapi-dev libudev-dev libsystemd-dev fonts-dejavu-core"
# The package: dpkg-shlibdeps finds its dependencies; groff formats the README's parts that
# come from the manual pages.
DEB_PACKAGES="dpkg-dev file groff-base"
# A release: the package, and the Windows downloads (mingw-w64, python3 for the icon, zip), their
# installers (wixl and msibuild, faketime for the installer's dates) and the signatures
# (osslsigncode for Authenticode, gpg for the checksum list).
RELEASE_PACKAGES="g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools python3 zip git
wixl msitools faketime osslsigncode gpg"
# Tests: ccache (the test command's compiled objects, kept between runs), GoogleTest,
# benchmarks, zlib (the checksum reference). The kernel test's guest: qemu,
# busybox, cpio, kmod, zstd, xz, fontconfig, and udev (the daemon the guest on this machine's
# own root runs, as every desktop does). The Windows checks: python3 (PE check), unzip,
# Wine for both word sizes (wine32 is an i386 package: the machine takes on the i386
# architecture for it) and its fonts (the caption buttons are Marlett glyphs, the dialogs MS
# Sans Serif), strace (which files the Wine run in the kernel
# guest needs). The X and Wayland tests and screenshots: Xvfb, xwd, ImageMagick, rsvg, xdotool,
# weston. The screen reader's view: the session and accessibility buses, pyatspi, and a window
# manager (openbox). A stand-in logind on a bus of the test's own: python3-dbusmock. The
# signatures' checks: openssl (a throwaway certificate authority) and gpgv (the user's check of
# the checksum list). The package's checks:
# desktop-file-utils, appstream, lintian; the reproducibility check's report: diffoscope.
TEST_PACKAGES="ccache zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
qemu-system-x86 busybox-static cpio kmod zstd xz-utils fontconfig udev
unzip wine64 wine32:i386 fonts-wine strace
xvfb x11-apps imagemagick librsvg2-bin xdotool weston
dbus-daemon dbus-bin at-spi2-core python3-pyatspi openbox python3-dbusmock
openssl gpgv desktop-file-utils appstream lintian diffoscope-minimal"

case "$set_name" in
    run) PACKAGES="$RUN_PACKAGES" ;;
    deb) PACKAGES="$RUN_PACKAGES $DEB_PACKAGES" ;;
    release) PACKAGES="$RUN_PACKAGES $DEB_PACKAGES $RELEASE_PACKAGES" ;;
    test) PACKAGES="$RUN_PACKAGES $DEB_PACKAGES $RELEASE_PACKAGES $TEST_PACKAGES" ;;
    *) echo "usage: $0 [--list] [run|deb|release|test]" >&2; exit 2 ;;
esac
if [ "$list_only" = 1 ]; then
    echo "$PACKAGES" | tr ' ' '\n' | grep .
    exit 0
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
# An i386 package installs only once dpkg knows the architecture; the update below then fetches
# its package lists.
case "$missing" in
*:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
    ;;
esac
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
