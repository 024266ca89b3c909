#!/bin/bash
# SPDX-License-Identifier: MIT
# Boots a Debian kernel under qemu (software emulation) with a small initramfs that holds the
# kernel's HID modules, busybox and the guest test program, and checks the result line the
# guest prints. The guest creates virtual devices through /dev/uhid and drives them through the
# real hidraw driver with the program's core (walk, identification, monitor, update) over its
# Linux HID port. The guest holds no window toolkit.
#
# Usage: run-kernel-test.sh --cache DIR --work DIR --guest PROGRAM [--file PATH]...
#                           [--tree DIR]... [--init SCRIPT] [--memory MB] [--timeout SECONDS]
#   --cache   keeps the kernel and its modules from the downloaded package (reused)
#   --work    scratch folder for the initramfs and the serial log (rebuilt every run)
#   --guest   the test program, run as root by the guest's init
#   --file    further programs to put in the guest's /bin (their libraries come along)
#   --tree    a folder laid out as the guest's root, copied into it as it is
#   --init    the guest's init in place of the one below; it prints the result line itself
#   --memory  the guest's memory (default 1024 MB)
#   --timeout how long the guest may run before it is ended (default 600 s)
# Exit codes: 0 pass, 1 fail, 77 skipped (qemu, busybox or the kernel package not available).
set -euo pipefail

CACHE="" WORK="" GUEST="" FILES=() TREES=() INIT="" MEMORY=1024 TIMEOUT=600
while [ $# -gt 0 ]; do
    case "$1" in
    --cache) CACHE=$2; shift 2 ;;
    --work) WORK=$2; shift 2 ;;
    --guest) GUEST=$2; shift 2 ;;
    --file) FILES+=("$2"); shift 2 ;;
    --tree) TREES+=("$2"); shift 2 ;;
    --init) INIT=$2; shift 2 ;;
    --memory) MEMORY=$2; shift 2 ;;
    --timeout) TIMEOUT=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
[ -n "$CACHE" ] && [ -n "$WORK" ] && [ -x "$GUEST" ] || { echo "usage: see the script's header" >&2; exit 2; }

skip() { echo "SKIPPED: $*"; exit 77; }
say() { echo "kernel-test: $*"; }
START=$(date +%s)

# ---- what the host must have, and the kernel with its modules, cached ---------------------------
. "$(dirname "$0")/kernel-cache.sh"
guest_tools_ready
kernel_cache_ready "$CACHE"
say "kernel $(cat "$CACHE/kernel-version") (cached in $CACHE)"

# ---- the initramfs ---------------------------------------------------------------------------
ROOT="$WORK/rootfs"
rm -rf "$WORK" && mkdir -p "$ROOT"/{bin,dev,proc,sys,tmp,lib/modules}
chmod 1777 "$ROOT/tmp"
cp "$BUSYBOX" "$ROOT/bin/busybox"
for a in sh mount mkdir insmod poweroff cat ls echo chmod sleep; do ln -s busybox "$ROOT/bin/$a"; done
cp "$CACHE"/modules/*.ko "$ROOT/lib/modules/"

# Copies a dynamically linked file's libraries (and the loader) to the same paths in the guest.
copy_libs() {
    local lib
    for lib in $(ldd "$1" | grep -oE '/[^ ]+'); do
        [ -e "$ROOT$lib" ] || { mkdir -p "$ROOT$(dirname "$lib")" && cp -L "$lib" "$ROOT$lib"; }
    done
}
# The core runs without a window: a guest that pulls in Qt has taken a front end along.
if ldd "$GUEST" | grep -q 'libQt'; then
    echo "kernel-test: the guest program links Qt; it must run the core alone" >&2
    exit 1
fi
cp "$GUEST" "$ROOT/bin/guest"
copy_libs "$GUEST"
for f in "${FILES[@]}"; do cp "$f" "$ROOT/bin/"; copy_libs "$f"; done
for t in "${TREES[@]}"; do cp -a "$t/." "$ROOT/"; done

if [ -n "$INIT" ]; then
    cp "$INIT" "$ROOT/init"
else
    cat >"$ROOT/init" <<'EOF'
#!/bin/sh
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
export HOME=/tmp
if insmod /lib/modules/hid.ko && insmod /lib/modules/hid-generic.ko &&
    insmod /lib/modules/uhid.ko; then
    # The AsUser suite gives up root for good, so it runs in a process of its own.
    /bin/guest --gtest_filter="$(cat /filter)-AsUser.*"
    root=$?
    /bin/guest --gtest_filter='AsUser.*'
    user=$?
    if [ $root = 0 ] && [ $user = 0 ]; then
        echo "KERNEL-E2E RESULT: PASS"
    else
        echo "KERNEL-E2E RESULT: FAIL (exit codes: as root $root, as a user $user)"
    fi
else
    echo "KERNEL-E2E RESULT: FAIL (the HID modules did not load)"
fi
poweroff -f
EOF
fi
chmod +x "$ROOT/init"
# KERNEL_TEST_FILTER narrows the root run to some tests, for working on them.
echo "${KERNEL_TEST_FILTER:-*}" >"$ROOT/filter"
(cd "$ROOT" && find . -print0 | cpio --null -o -H newc -R 0:0 --quiet) >"$WORK/initramfs.cpio"
say "initramfs $(($(stat -c %s "$WORK/initramfs.cpio") / 1024 / 1024)) MB"

# ---- boot ------------------------------------------------------------------------------------
LOG="$WORK/serial.log"
say "booting under qemu (software emulation)"
# no_timer_check: under software emulation on a loaded host the kernel's IO-APIC timer check can
# fail and panic the guest before our init runs; the check tells nothing about the HID stack.
boot() {
    rc=0
    timeout "$TIMEOUT" "$QEMU" -accel tcg -smp 2 -m "$MEMORY" -kernel "$CACHE/vmlinuz" -initrd "$WORK/initramfs.cpio" \
        -append 'console=ttyS0 quiet panic=-1 no_timer_check' -nic none -nographic -no-reboot \
        </dev/null >"$LOG" 2>&1 || rc=$?
}
boot
# A guest that panicked while booting, before printing any result, is booted once more.
if ! grep -q 'KERNEL-E2E RESULT:' "$LOG" && grep -q 'Kernel panic' "$LOG"; then
    say "the guest kernel panicked while booting; booting once more"
    boot
fi
# The serial log without the firmware's screen control sequences, which can share a line with
# the guest's first words.
CLEAN="$WORK/serial.txt"
tr -d '\r' <"$LOG" | sed -E 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\x1bc//g' |
    grep -vE '^\s*$' >"$CLEAN" || true
sed 's/^/  guest| /' "$CLEAN"
RESULT=$(grep -E '^KERNEL-E2E RESULT:' "$CLEAN" | tail -1 || true)
say "qemu exit code $rc, $(($(date +%s) - START)) s in all"
case "$RESULT" in
"KERNEL-E2E RESULT: PASS"*) say "$RESULT"; exit 0 ;;
"") say "the guest printed no result line"; exit 1 ;;
*) say "$RESULT"; exit 1 ;;
esac
