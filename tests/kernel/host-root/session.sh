#!/bin/sh
# SPDX-License-Identifier: MIT
# What run-in-guest.sh's guest runs once the host's root is its own: a udev daemon, as every
# desktop has, then the job, whose output and exit code go to the work folder.
#   session.sh WORK_DIR
work=$1
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1 &&
    udevadm trigger --action=add >/dev/null 2>&1 && udevadm settle --timeout=60 ||
    echo "guest: the udev daemon did not start" >"$work/output.txt"
sh "$work/job.sh" >>"$work/output.txt" 2>&1 </dev/null
echo $? >"$work/exit-code"
sync
busybox poweroff -f
