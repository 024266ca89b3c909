# SPDX-License-Identifier: MIT
# Sourced by the Wine tests in the guest on this machine's root: Wine's HID bus follows the udev
# daemon there, as on a desktop, so that a device plugged in while a program runs reaches it.
#   wine_follows_udev WINE64 WINESERVER     (WINEPREFIX set)
# The bus follows the daemon with DisableUdevd=0, its default. Its SDL backend, when enabled,
# keeps the udev one from starting even where SDL is missing; its USB bus would add a second
# node. The bus reads these when its session starts: they take effect in the next one, so the
# function waits for this session to end.
wine_follows_udev() {
    local wine64=$1 wineserver=$2 bus='HKLM\System\CurrentControlSet\Services'
    "$wine64" reg add "$bus\\winebus" /v DisableUdevd /t REG_DWORD /d 0 /f >/dev/null
    "$wine64" reg add "$bus\\winebus" /v 'Enable SDL' /t REG_DWORD /d 0 /f >/dev/null
    "$wine64" reg add "$bus\\wineusb" /v Start /t REG_DWORD /d 4 /f >/dev/null
    "$wineserver" -w
}
