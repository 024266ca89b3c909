#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the console program (i686 or x86_64) under Wine with no device attached: --help documents the
# exit codes and the console's events and ends with 0, list finds no device and ends with 2 ("no
# device"). Then the console's events on its demo over the simulated device: Ctrl+C, Ctrl+Break,
# close, logoff and shutdown, each before the first erase and during the blocks
# (tarvex-cli-events-check).
# usage: cli-check.sh WINDOWS_BUILD_DIR (the i686 or the x86_64 build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-session.sh"
build=$1
wine_test_start "$build" tarvex-updater-cli.exe ui/cli/tarvex-updater-cli-demo.exe \
    tests/windows/tarvex-cli-events-check.exe
exe="$build/tarvex-updater-cli.exe"
fail() { echo "FAILED: $*"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; wine_session_stop' EXIT
set +e
timeout 120 "$WINE" "$exe" --help >"$tmp/help" 2>&1
help_code=$?
timeout 120 "$WINE" "$exe" list >"$tmp/out" 2>"$tmp/err"
list_code=$?
set -e
help=$(tr -d '\r' <"$tmp/help")
list_out=$(tr -d '\r' <"$tmp/out")
list_err=$(tr -d '\r' <"$tmp/err")

echo "--help: exit $help_code"
[ "$help_code" = 0 ] || fail "--help ended with $help_code"
for line in "Usage: tarvex-updater-cli COMMAND [OPTIONS]" "Exit codes" "  64  bad usage" \
    "close, logoff or shutdown"; do
    grep -qF -- "$line" <<<"$help" || fail "--help lacks \"$line\""
done
echo "list: exit $list_code, stdout \"$list_out\", stderr \"$list_err\""
[ "$list_code" = 2 ] || fail "list with no device ended with $list_code, not 2"
[ -z "$list_out" ] || fail "list with no device printed \"$list_out\" on standard output"
[ "$list_err" = "No device found." ] || fail "list with no device said \"$list_err\""

# Its lines as they come, so that a case that holds it up shows. They go to a file, followed
# until the check ends, not through a pipe: a Wine process that the check's windows start (the
# desktop) may outlive it holding what it inherited, and a pipe would then never end.
set +e
: >"$tmp/events" # there before the follower opens it, whenever the check's process starts
timeout 600 "$WINE" "$build/tests/windows/tarvex-cli-events-check.exe" \
    "$(windows_path "$build/ui/cli/tarvex-updater-cli-demo.exe")" >"$tmp/events" 2>&1 &
events_pid=$!
tail -n +1 -f --pid="$events_pid" "$tmp/events" | sed -u 's/\r$//'
wait "$events_pid"
events_code=$?
set -e
[ "$events_code" = 0 ] || fail "the console's events check ended with $events_code"
echo "PASSED"
