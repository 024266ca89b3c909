#!/bin/sh
# SPDX-License-Identifier: MIT
# The guest's init for the Windows command line under Wine: loads the HID modules and runs the
# test program, which plugs its virtual devices in, starts a Wine session for each test and
# runs the x86_64 and i686 programs against them. Prints the result line the host checks.
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
export HOME=/tmp WINEPREFIX=/wine-prefix WINEDEBUG=-all
if insmod /lib/modules/hid.ko && insmod /lib/modules/hid-generic.ko &&
    insmod /lib/modules/uhid.ko; then
    /bin/guest --gtest_filter="$(cat /filter)"
    code=$?
    if [ $code = 0 ]; then
        echo "KERNEL-E2E RESULT: PASS"
    else
        echo "KERNEL-E2E RESULT: FAIL (exit code $code)"
    fi
else
    echo "KERNEL-E2E RESULT: FAIL (the HID modules did not load)"
fi
poweroff -f
