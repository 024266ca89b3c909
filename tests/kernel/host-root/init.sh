#!/bin/sh
# SPDX-License-Identifier: MIT
# The initramfs's init for run-in-guest.sh: loads the modules, mounts the host's root read-only
# over 9p with the writable shares and the kernel's file systems on it, and makes it the root.
export PATH=/bin
fail() {
    echo "GUEST: $*"
    poweroff -f
}
while read -r m; do insmod "/lib/modules/$m.ko" || fail "insmod $m failed"; done </modules
H=/host
# msize: 9p's largest message; the default of 8 KiB makes each file read many round trips.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot $H ||
    fail "the host's root did not mount"
mount -t proc proc $H/proc
mount -t sysfs sysfs $H/sys
mount -t devtmpfs devtmpfs $H/dev
mkdir -p $H/dev/shm $H/dev/pts
mount -t tmpfs tmpfs $H/dev/shm
mount -t devpts devpts $H/dev/pts
for d in tmp run root var/tmp; do
    mount -t tmpfs tmpfs "$H/$d" || fail "no tmpfs on /$d"
done
# After the tmpfs mounts: a share may lie under /tmp. Cached like the root: without the page
# cache, Wine maps some programs' sections wrongly (the i686 command line then faults at its
# first instruction), while the same file copied to tmpfs runs. The guest's writes reach this
# machine when the session syncs before it powers off.
while read -r tag dir; do
    mkdir -p "$H$dir" 2>/dev/null
    mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose "$tag" "$H$dir" ||
        fail "$dir did not mount"
done </shares
session=$(cat /session)
work=$(cat /work)
# switch_root, not chroot: udev's tools refuse to act when the root they see is not init's.
exec switch_root $H /bin/sh "$session" "$work"
