#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the cut-down Wine that the kernel guest runs the Windows command line with, once per
# cache folder: the files a Wine session opens on this machine to run the x86_64 command line
# (found by tracing such a run), their i386 counterparts for the i686 program, and a Wine
# prefix made here with wineboot and set up for a machine with no udev daemon and no display.
# The result is a folder laid out as the guest's root: DIR/root.
#
# What the prefix is set to, and why:
#  - winebus DisableUdevd=1: no udev daemon runs in the guest; winebus then lists /dev/hidraw*
#    itself, reads the ids from sysfs and sees an unplug through inotify on /dev. DisableInput=1
#    and "Enable SDL"=0 keep its other backends out; DisableHidraw stays 0.
#  - wineusb Start=4: otherwise it adds a second, driverless USB node for the device.
#  - the graphics driver "null": the guest has no display.
#  - the modules in system32 become links into the Wine tree, which keeps the prefix small.
#
# usage: make-wine-tree.sh DIR WINDOWS_X86_64_BUILD
# Exit codes: 0 made or already there, 1 failed, 77 wine64 (with wine32) or strace missing.
set -euo pipefail
cache=$1
win64=$2
say() { echo "wine-tree: $*"; }
skip() { echo "SKIPPED: $*"; exit 77; }

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
[ -x "$WINE" ] && [ -x "$WINESERVER" ] || skip "wine64 is not installed"
[ -x /usr/lib/wine/wine ] || skip "wine32:i386 is not installed (the i686 program needs it)"
command -v strace >/dev/null || skip "strace is not installed"
for f in tarvex-updater-cli.exe tests/windows/tarvex-wine-keeper.exe; do
    [ -f "$win64/$f" ] || skip "$win64/$f is not built (tools/build-windows.sh builds it)"
done

# The caller keys the folder by everything the tree depends on; the stamp says it was made
# whole.
if [ -f "$cache/stamp" ]; then
    say "cached in $cache"
    exit 0
fi
rm -rf "$cache"
mkdir -p "$cache"
started=$(date +%s)

# ---- the prefix --------------------------------------------------------------------------------
export WINEPREFIX="$cache/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
say "making the prefix"
"$WINE" wineboot --init >"$cache/wineboot.log" 2>&1 || true
"$WINESERVER" -w
[ -f "$WINEPREFIX/system.reg" ] || { cat "$cache/wineboot.log"; echo "wineboot made no prefix"; exit 1; }
set_value() { "$WINE" reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null; }
set_value 'HKLM\System\CurrentControlSet\Services\winebus' DisableUdevd REG_DWORD 1
set_value 'HKLM\System\CurrentControlSet\Services\winebus' DisableInput REG_DWORD 1
set_value 'HKLM\System\CurrentControlSet\Services\winebus' DisableHidraw REG_DWORD 0
set_value 'HKLM\System\CurrentControlSet\Services\winebus' 'Enable SDL' REG_DWORD 0
set_value 'HKLM\System\CurrentControlSet\Services\wineusb' Start REG_DWORD 4
set_value 'HKCU\Software\Wine\Drivers' Graphics REG_SZ null
"$WINESERVER" -w

# ---- the files a session opens -----------------------------------------------------------------
say "tracing a session of the command line"
cli="$win64/tarvex-updater-cli.exe"
keeper="$win64/tests/windows/tarvex-wine-keeper.exe"
strace -f -qq -s 4096 -e trace=open,openat,execve -o "$cache/trace.log" bash -c "
    \"$WINE\" \"$keeper\" & sleep 2
    \"$WINE\" \"$cli\" list; \"$WINE\" \"$cli\" info; \"$WINESERVER\" -k" >/dev/null 2>&1 || true
# What was opened or run, as normalised absolute paths; the machine's own configuration, fonts
# and the program under test stay behind.
grep -vE '= -1 ' "$cache/trace.log" | grep -oE '(open|openat|execve)\([^"]*"/[^"]+"' |
    sed -E 's/^[^"]*"//; s/"$//' | xargs -r realpath -sm -- | sort -u |
    grep -E '^/(usr/lib|lib|lib64|usr/share/wine)/' >"$cache/opened.txt"

grep -q '/x86_64-unix/ntdll.so$' "$cache/opened.txt" ||
    { echo "the traced session opened no Wine module (may strace trace here?)"; exit 1; }

# The i686 program runs with the same modules from the i386 tree, the 32-bit loader and the
# i386 system libraries of the same names.
i386_counterpart() {
    local path=$1 name
    name=$(basename "$path")
    case "$path" in
    */wine/x86_64-windows/*) echo "/usr/lib/i386-linux-gnu/wine/i386-windows/$name" ;;
    */wine/x86_64-unix/*) echo "/usr/lib/i386-linux-gnu/wine/i386-unix/$name" ;;
    /usr/lib/wine/wine64) echo /usr/lib/wine/wine ;;
    /usr/lib/wine/wine64-preloader) echo /usr/lib/wine/wine-preloader ;;
    /lib64/ld-linux-x86-64.so.2) echo /lib/ld-linux.so.2 ;;
    /lib/x86_64-linux-gnu/* | /usr/lib/x86_64-linux-gnu/*)
        for dir in /lib/i386-linux-gnu /usr/lib/i386-linux-gnu; do
            [ ! -e "$dir/$name" ] || { echo "$dir/$name"; break; }
        done
        ;;
    esac
}
# glibc loads libgcc_s when a thread ends, which a short traced run may not show: without it
# Wine's services abort on every thread exit. The kernel opens a program's loader, not the
# program, so the trace does not show the loader either.
{
    cat "$cache/opened.txt"
    echo /lib/x86_64-linux-gnu/libgcc_s.so.1
    echo /lib64/ld-linux-x86-64.so.2
} | sort -u >"$cache/files64.txt"
{
    cat "$cache/files64.txt"
    while read -r path; do i386_counterpart "$path"; done <"$cache/files64.txt"
} | sort -u >"$cache/files.txt"

root="$cache/root"
mkdir -p "$root"
while read -r path; do
    [ -f "$path" ] || continue
    mkdir -p "$root$(dirname "$path")"
    cp -L "$path" "$root$path"
done <"$cache/files.txt"

# Wine's font code loads fontconfig, which says on standard error that it found no configuration
# when the guest has none: one with nothing but a cache folder keeps the programs' output their
# own.
mkdir -p "$root/etc/fonts"
cat >"$root/etc/fonts/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><cachedir>/tmp/fontconfig</cachedir></fontconfig>
EOF

# ---- the prefix, cut down ----------------------------------------------------------------------
say "cutting the prefix down"
cp -a "$WINEPREFIX" "$root/wine-prefix"
# Each module in system32 (x86_64) and syswow64 (i386) becomes a relative link to the same
# module in the Wine tree; a link to one the guest has no copy of is never followed. The prefix
# may have been made where 32-bit programs do not run, with an empty syswow64.
link_modules() {
    local folder=$1 modules=$2 f name
    mkdir -p "$folder"
    for f in "$modules"/*; do
        name=$(basename "$f")
        if [ ! -e "$folder/$name" ] || cmp -s "$folder/$name" "$f"; then
            ln -sfr "$root$f" "$folder/$name"
        fi
    done
}
link_modules "$root/wine-prefix/drive_c/windows/system32" /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
link_modules "$root/wine-prefix/drive_c/windows/syswow64" /usr/lib/i386-linux-gnu/wine/i386-windows
# Wine brings a prefix up to date when its own setup file is newer than the prefix; the guest
# has no such file, and the prefix was made by this very Wine.
echo disable >"$root/wine-prefix/.update-timestamp"
# What a command-line session never reads.
rm -rf "$root/wine-prefix/drive_c/windows/"{winsxs,Installer,Fonts,help,logs,temp}
rm -f "$root/wine-prefix/drive_c/windows/"*.exe

date -u +%FT%TZ >"$cache/stamp"
say "$(wc -l <"$cache/files.txt") files, $(du -sh --apparent-size "$root" | cut -f1) in $root," \
    "made in $(($(date +%s) - started)) s"
