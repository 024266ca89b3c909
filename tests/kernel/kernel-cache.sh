# SPDX-License-Identifier: MIT
# Sourced by the scripts that boot the kernel test's guest: the Debian kernel and the modules the
# guests load, downloaded once and kept in the test cache (tools/test-cache.sh) under a key of
# this file, which names the modules; runs that share the cache take turns to fetch it.
#  - hid, hid-generic, uhid: virtual devices behind the real hidraw driver;
#  - virtio and 9p: the guest that runs on this machine's own root (run-in-guest.sh) mounts it
#    read-only over 9p.
# The caller defines skip() (exit 77 with a reason) and say().
#   guest_tools_ready               sets QEMU and BUSYBOX, or skips for want of them
#   kernel_cache_ready CACHE_DIR    sets CACHE to the kernel's folder under CACHE_DIR, fetched
#                                   if it is not there yet
# Each module's folder under kernel/ in the package, in the order insmod loads them.
KERNEL_HID_MODULES="drivers/hid/hid drivers/hid/hid-generic drivers/hid/uhid"
KERNEL_9P_MODULES="drivers/virtio/virtio_ring drivers/virtio/virtio drivers/virtio/virtio_pci_legacy_dev
drivers/virtio/virtio_pci_modern_dev drivers/virtio/virtio_pci fs/netfs/netfs fs/fscache/fscache
net/9p/9pnet net/9p/9pnet_virtio fs/9p/9p"

guest_tools_ready() {
    QEMU=$(command -v qemu-system-x86_64 || true)
    [ -n "$QEMU" ] || skip "qemu-system-x86_64 is not installed (Debian package qemu-system-x86)"
    BUSYBOX=""
    local b tool
    for b in /bin/busybox /usr/bin/busybox; do
        if [ -x "$b" ] && ! ldd "$b" >/dev/null 2>&1; then BUSYBOX=$b; break; fi # static only
    done
    [ -n "$BUSYBOX" ] || skip "no statically linked busybox (Debian package busybox-static)"
    for tool in cpio apt-get dpkg-deb ldd; do
        command -v $tool >/dev/null || skip "$tool is not installed"
    done
}

kernel_cache_ready() {
    local m key
    key=$(sha256sum <"${BASH_SOURCE[0]}" | cut -c1-16)
    mkdir -p "$1"
    CACHE="$1/$key"
    exec {kernel_lock}>"$1/.lock"
    flock "$kernel_lock"
    for m in $KERNEL_HID_MODULES $KERNEL_9P_MODULES; do
        [ -f "$CACHE/modules/$(basename "$m").ko" ] || { _kernel_fetch "$CACHE"; break; }
    done
    [ -f "$CACHE/kernel-version" ] || _kernel_fetch "$CACHE"
    flock -u "$kernel_lock"
}

_kernel_fetch() {
    local cache=$1 dl="$1/dl" apt_opts=(-qq)
    say "fetching the kernel package into $cache (kept for later runs)"
    [ "$(id -u)" = 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
    rm -rf "$cache" && mkdir -p "$dl"
    if ! (cd "$dl" && apt-get "${apt_opts[@]}" download linux-image-amd64); then
        # A machine whose package lists were never fetched knows no such package yet.
        [ "$(id -u)" = 0 ] && apt-get -qq update || true
        (cd "$dl" && apt-get "${apt_opts[@]}" download linux-image-amd64) ||
            skip "apt-get download linux-image-amd64 failed (no Debian package archive reachable?)"
    fi
    local meta pkg
    meta=$(ls "$dl"/linux-image-amd64_*.deb)
    pkg=$(dpkg-deb -f "$meta" Depends | grep -oE 'linux-image-[0-9][^ ,]*' | head -1)
    [ -n "$pkg" ] || skip "linux-image-amd64 names no kernel package"
    (cd "$dl" && apt-get "${apt_opts[@]}" download "$pkg") || skip "apt-get download $pkg failed"
    say "downloaded $pkg"

    local x="$cache/extract" patterns=() m
    for m in $KERNEL_HID_MODULES $KERNEL_9P_MODULES; do patterns+=("*/kernel/$m.ko*"); done
    mkdir -p "$x"
    dpkg-deb --fsys-tarfile "$dl/$pkg"_*.deb | tar -x -C "$x" --wildcards './boot/vmlinuz-*' "${patterns[@]}"
    local kver f
    kver=$(ls "$x/lib/modules")
    mkdir -p "$cache/modules"
    for m in $KERNEL_HID_MODULES $KERNEL_9P_MODULES; do
        f=$(ls "$x/lib/modules/$kver/kernel/$m".ko* | head -1)
        case "$f" in
        *.xz) xz -dc "$f" >"$cache/modules/$(basename "$m").ko" ;;
        *.zst) zstd -qdc "$f" >"$cache/modules/$(basename "$m").ko" ;;
        *) cp "$f" "$cache/modules/$(basename "$m").ko" ;;
        esac
    done
    cp "$x/boot/vmlinuz-$kver" "$cache/vmlinuz"
    echo "$kver" >"$cache/kernel-version"
    rm -rf "$x" "$dl"/*.deb
}
