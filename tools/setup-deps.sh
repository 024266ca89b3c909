#!/bin/sh
# Installs the Debian packages the build, the tests and the screenshots need, if any is missing.
# Idempotent; uses sudo only when not run as root.
set -eu

# Build: compiler, CMake, Qt 6 Widgets, hidapi. Tests: GoogleTest, benchmarks, zlib (the
# checksum reference), fonts. The kernel test's guest: qemu, busybox, cpio, kmod, zstd, xz,
# fontconfig.
# The Windows build: mingw-w64, python3 (icon group, PE check) and wine.
# Screenshots: Xvfb, xwd, ImageMagick, rsvg; xdotool finds windows for the Windows smoke test.
PACKAGES="cmake ninja-build g++ make pkg-config qt6-base-dev libgl-dev libhidapi-dev libudev-dev
zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
qemu-system-x86 busybox-static cpio kmod zstd xz-utils fontconfig
g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools python3 wine64
xvfb x11-apps imagemagick librsvg2-bin xdotool"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
