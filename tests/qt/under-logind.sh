#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program with a stand-in logind (python3-dbusmock) on a D-Bus of its own as the
# system bus, on Qt's offscreen platform. Exits 77 where dbus-daemon or python3-dbusmock is
# missing.
#   tests/qt/under-logind.sh PROGRAM [ARGS...]
set -eu
. "$(dirname "$0")/../../tools/logind-stand-in.sh"
calls=$(mktemp)
trap 'logind_stand_in_stop; rm -f "$calls"' EXIT
status=0
logind_stand_in_start "$calls" || status=$?
[ "$status" = 0 ] || exit "$status"
QT_QPA_PLATFORM=offscreen "$@"
