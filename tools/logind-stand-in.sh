# SPDX-License-Identifier: MIT
# Sourced by the checks that need a logind to ask: starts a D-Bus daemon of the check's own,
# exports its address as DBUS_SYSTEM_BUS_ADDRESS, and puts python3-dbusmock's stand-in logind
# on it, which grants inhibitor locks, lists them until their descriptor is closed, and logs
# every call. logind_stand_in_stop ends both (the caller's EXIT trap calls it).
#   logind_stand_in_start CALL_LOG      returns 77 where dbus-daemon or dbusmock is missing
#   logind_list_inhibitors              prints one line per lock: what|who|why|mode
#   logind_bus_only_start               a bus with no logind on it
logind_stand_in_python=/usr/bin/python3

logind_bus_only_start() {
    command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed"; return 77; }
    _logind_out=$(dbus-daemon --session --print-address=1 --print-pid=1 --fork) || return 1
    DBUS_SYSTEM_BUS_ADDRESS=$(echo "$_logind_out" | sed -n 1p)
    LOGIND_BUS_PID=$(echo "$_logind_out" | sed -n 2p)
    export DBUS_SYSTEM_BUS_ADDRESS
}

logind_stand_in_start() {
    "$logind_stand_in_python" -c "import dbusmock" 2>/dev/null ||
        { echo "python3-dbusmock is not installed"; return 77; }
    logind_bus_only_start || return $?
    "$logind_stand_in_python" -m dbusmock --system --template logind -l "$1" >/dev/null 2>&1 &
    LOGIND_MOCK_PID=$!
    # Up once it answers; the bound only keeps a broken start from hanging.
    _logind_tries=0
    until logind_list_inhibitors >/dev/null 2>&1; do
        _logind_tries=$((_logind_tries + 1))
        [ "$_logind_tries" -lt 100 ] || { echo "the stand-in logind did not start"; return 1; }
        sleep 0.1
    done
}

logind_list_inhibitors() {
    "$logind_stand_in_python" - <<'PY'
import dbus
bus = dbus.bus.BusConnection(__import__("os").environ["DBUS_SYSTEM_BUS_ADDRESS"])
manager = bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1")
for what, who, why, mode, _uid, _pid in manager.ListInhibitors(
        dbus_interface="org.freedesktop.login1.Manager"):
    print("|".join([what, who, why, mode]))
PY
}

logind_stand_in_stop() {
    [ -z "${LOGIND_MOCK_PID:-}" ] || kill "$LOGIND_MOCK_PID" 2>/dev/null || true
    [ -z "${LOGIND_BUS_PID:-}" ] || kill "$LOGIND_BUS_PID" 2>/dev/null || true
    LOGIND_MOCK_PID=""
    LOGIND_BUS_PID=""
}
