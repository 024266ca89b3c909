#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command in the kernel test's guest with this machine's own root as the guest's root:
# qemu shares it read-only over 9p, so the guest has every program and library installed here
# (Wine whole, with its 32-bit half; Xvfb; udev) and its kernel runs what this machine's may not,
# 32-bit programs among them. The command sees the machine as a real one would:
#  - the guest's kernel, with hidraw, uhid and a udev daemon following its device events;
#  - writable, empty /tmp, /run, /root, /var/tmp and /var/lib/udev;
#  - this project's folder, each --share folder and the work folder writable at their own
#    paths: what the command leaves there stays on this machine;
#  - the same working directory; PATH, HOME=/root, LANG=C.UTF-8 and each --env.
# Its standard output and error are printed here, and its exit code is this script's.
#
# Usage: run-in-guest.sh --cache DIR --work DIR [--share DIR]... [--env NAME=VALUE]...
#                        [--memory MB] [--timeout SECONDS] -- COMMAND [ARG]...
#   --cache   the kernel and its modules, shared with run-kernel-test.sh (reused)
#   --work    scratch folder for the initramfs, the serial log and the command's output
# Exit codes: the command's; 77 skipped (qemu, busybox or the kernel package not available);
# 124 when the guest ran out of time; 125 when the guest gave no exit code.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

CACHE="" WORK="" SHARES=() ENVS=() MEMORY=3072 TIMEOUT=900
while [ $# -gt 0 ]; do
    case "$1" in
    --cache) CACHE=$2; shift 2 ;;
    --work) WORK=$2; shift 2 ;;
    --share) SHARES+=("$(realpath "$2")"); shift 2 ;;
    --env) ENVS+=("$2"); shift 2 ;;
    --memory) MEMORY=$2; shift 2 ;;
    --timeout) TIMEOUT=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
[ -n "$CACHE" ] && [ -n "$WORK" ] && [ $# -gt 0 ] || { echo "usage: see the script's header" >&2; exit 2; }

skip() { echo "SKIPPED: $*"; exit 77; }
say() { echo "guest: $*"; }
START=$(date +%s)

. "$here/kernel-cache.sh"
guest_tools_ready
[ -x /lib/systemd/systemd-udevd ] || skip "no udev daemon (Debian package udev)"
kernel_cache_ready "$CACHE"

# ---- the job: the command, where it runs, and what it is given ----------------------------------
mkdir -p "$WORK"
WORK=$(realpath "$WORK")
rm -rf "$WORK/rootfs" "$WORK/job.sh" "$WORK/output.txt" "$WORK/exit-code"
{
    echo "cd $(printf '%q' "$PWD") || exit 125"
    echo "export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8"
    for e in "${ENVS[@]}"; do echo "export $(printf '%q' "$e")"; done
    printf '%q ' "$@"
    echo
} >"$WORK/job.sh"

# ---- the initramfs: only what mounts the real root ------------------------------------------------
ROOT="$WORK/rootfs"
mkdir -p "$ROOT"/{bin,dev,proc,sys,host,lib/modules}
cp "$BUSYBOX" "$ROOT/bin/busybox"
for a in sh mount mkdir insmod cat echo switch_root poweroff; do ln -s busybox "$ROOT/bin/$a"; done
for m in $KERNEL_HID_MODULES $KERNEL_9P_MODULES; do
    cp "$CACHE/modules/$(basename "$m").ko" "$ROOT/lib/modules/"
    echo "$(basename "$m")" >>"$ROOT/modules"
done
cp "$here/host-root/init.sh" "$ROOT/init"
chmod +x "$ROOT/init"
# The writable folders, by their 9p tags: the project (its scripts and builds, which may lie
# under a folder the guest has empty, /tmp for one), the work folder and the shares, each only
# once: a folder inside another is shared with it.
VIRTFS=()
n=0
writable=()
for dir in "$(cd "$here/../.." && pwd)" "$WORK" "${SHARES[@]}"; do
    inside=""
    for w in "${writable[@]}"; do
        case "$dir/" in "$w"/*) inside=1 ;; esac
    done
    [ -z "$inside" ] || continue
    writable+=("$dir")
    echo "share$n $dir" >>"$ROOT/shares"
    VIRTFS+=(-virtfs "local,path=$dir,mount_tag=share$n,security_model=none,multidevs=remap")
    n=$((n + 1))
done
echo "$WORK" >"$ROOT/work"
echo "$here/host-root/session.sh" >"$ROOT/session"
(cd "$ROOT" && find . -print0 | cpio --null -o -H newc -R 0:0 --quiet) >"$WORK/initramfs.cpio"

# ---- boot ----------------------------------------------------------------------------------------
LOG="$WORK/serial.log"
say "booting kernel $(cat "$CACHE/kernel-version") under qemu on this machine's root: $*"
rc=0
# no_timer_check: see run-kernel-test.sh.
timeout "$TIMEOUT" "$QEMU" -accel tcg -smp 2 -m "$MEMORY" -kernel "$CACHE/vmlinuz" \
    -initrd "$WORK/initramfs.cpio" -append 'console=ttyS0 quiet panic=-1 no_timer_check' \
    -nic none -nographic -no-reboot \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    "${VIRTFS[@]}" </dev/null >"$LOG" 2>&1 || rc=$?
[ ! -f "$WORK/output.txt" ] || cat "$WORK/output.txt"
took=$(($(date +%s) - START))
if [ -f "$WORK/exit-code" ]; then
    code=$(cat "$WORK/exit-code")
    say "the command ended with exit code $code; $took s in all"
    exit "$code"
fi
tr -d '\r' <"$LOG" | sed -E 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\x1bc//g' | grep -vE '^\s*$' |
    sed 's/^/  guest| /' || true
if [ "$rc" = 124 ]; then
    say "the guest ran out of its $TIMEOUT s"
    exit 124
fi
say "the guest gave no exit code (qemu exit code $rc, $took s)"
exit 125
