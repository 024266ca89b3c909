#!/bin/sh
# SPDX-License-Identifier: MIT
# The command line's hold on sleep and shutdown, asked of a stand-in logind (python3-dbusmock)
# on a bus of the check's own: while the blocks are written the lock is held with the program's
# name and reason, one per update, and it is gone once the update has ended; an update the
# gates refuse asks nothing; without a logind, or without a bus, the update goes on and
# standard error says so once, however many devices are updated. Exits 77 where dbus-daemon or
# python3-dbusmock is missing.
#   tests/cli/inhibit-check.sh build/ui/cli/tarvex-updater-cli-demo
set -eu
demo=$1
. "$(dirname "$0")/../../tools/logind-stand-in.sh"
calls=$(mktemp)
err=$(mktemp)
listed=$(mktemp)
trap 'logind_stand_in_stop; rm -f "$calls" "$err" "$listed"' EXIT
fail() {
    echo "FAILED: $*"
    echo "--- standard error:"; cat "$err"
    echo "--- logind's calls:"; cat "$calls"
    exit 1
}
expected_lock="shutdown:sleep|tarvex-updater-cli-demo|Updating the device's firmware|block"
expected_call="Inhibit \"shutdown:sleep\" \"tarvex-updater-cli-demo\" \"Updating the device's firmware\" \"block\""
inhibit_calls() { grep -c " Inhibit " "$calls" || true; }

status=0
logind_stand_in_start "$calls" || status=$?
[ "$status" = 0 ] || exit "$status"

# Held in the middle of the blocks: the lock is there, with the reason. The stop that follows
# ends the update after the current block, and the lock with it.
"$demo" --hold-at-block 5 update 2>"$err" &
app=$!
for _ in $(seq 1 300); do
    grep -q "^holding before block 5" "$err" && break
    sleep 0.1
done
grep -q "^holding before block 5" "$err" || { kill "$app"; fail "the update never reached block 5"; }
logind_list_inhibitors >"$listed"
[ "$(cat "$listed")" = "$expected_lock" ] ||
    { kill "$app"; fail "during the blocks logind lists: $(cat "$listed")"; }
kill -TERM "$app"
code=0
wait "$app" || code=$?
[ "$code" = 3 ] || fail "the stopped update ended with $code"
[ -z "$(logind_list_inhibitors)" ] || fail "the lock outlived the stopped update"
echo "held during the blocks, released by the stop"

# A whole update at full speed: one lock, asked for with the exact arguments, gone at the end,
# and nothing said about it.
before=$(inhibit_calls)
"$demo" --full-speed update >/dev/null 2>"$err" || fail "the update failed"
[ "$(inhibit_calls)" = $((before + 1)) ] || fail "not one Inhibit call for one update"
grep -qF "$expected_call" "$calls" || fail "Inhibit was not asked with the program's reason"
[ -z "$(logind_list_inhibitors)" ] || fail "the lock outlived the update"
! grep -q "not held off" "$err" || fail "a granted lock was reported as missing"
echo "one lock per update, released at its end"

# Two devices: a lock for each update.
before=$(inhibit_calls)
"$demo" --devices 2 update --all --quiet 2>"$err" || fail "the two updates failed"
[ "$(inhibit_calls)" = $((before + 2)) ] || fail "not one Inhibit call per device"
[ -z "$(logind_list_inhibitors)" ] || fail "a lock outlived the two updates"
echo "a lock for each device's update"

# Refused by the version gate: nothing is written, nothing asked.
before=$(inhibit_calls)
code=0
"$demo" --device-version 0x0123 update 2>"$err" || code=$?
[ "$code" = 1 ] || fail "the refused update ended with $code"
[ "$(inhibit_calls)" = "$before" ] || fail "a refused update asked for a lock"
echo "a refused update asks nothing"

# No logind on the bus, then no bus at all: the updates go on, and one line says so.
logind_stand_in_stop
logind_bus_only_start
"$demo" --devices 2 update --all --quiet 2>"$err" || fail "the updates without logind failed"
[ "$(cat "$err")" = "tarvex-updater-cli-demo: sleep and shutdown are not held off during the update (logind: The name org.freedesktop.login1 was not provided by any .service files)" ] ||
    fail "without logind, standard error is not the one line"
logind_stand_in_stop
DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/tarvex-check-bus \
    "$demo" --devices 2 update --all --quiet 2>"$err" || fail "the updates without a bus failed"
[ "$(cat "$err")" = "tarvex-updater-cli-demo: sleep and shutdown are not held off during the update (system bus: No such file or directory)" ] ||
    fail "without a bus, standard error is not the one line"
echo "without logind or a bus: updated, said once"
