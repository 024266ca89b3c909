#!/bin/bash
# SPDX-License-Identifier: MIT
# The installer under Wine, in a Wine prefix of its own (a copy of the build's, if it has one):
#   - an older version of the same files (made here with tools/make-msi.sh) installs quietly;
#   - the build's installer, installed over it, leaves one installed copy, of its version;
#   - the files are in Program Files, the Start menu entry points at the window, the command
#     line's folder is on the system PATH, and the window started from its installed place
#     passes the smoke check (smoke-test.sh);
#   - msiexec /x removes it: no file, shortcut, PATH entry or product entry is left behind.
# usage: msi-test.sh WINDOWS_OUTPUT_DIR SCRATCH_DIR [x86_64|i686]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$1
scratch=$2
arch=${3:-x86_64}
# A 32-bit installer registers its product in the registry's 32-bit view, which 64-bit Windows
# keeps under Wow6432Node.
case "$arch" in
    i686) bits=32 program_files="Program Files (x86)" software='HKLM\Software\Wow6432Node' ;;
    *) bits=64 program_files="Program Files" software='HKLM\Software' ;;
esac
msi=$(find "$out" -maxdepth 1 -name "tarvex-updater-*-win$bits.msi" | head -n 1)
build="$out/$arch"
fail() { echo "FAILED: $*"; exit 1; }
[ -n "$msi" ] || { echo "no installer in $out (tools/build-windows.sh makes it); skipped"; exit 77; }
for tool in wixl msibuild faketime; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
done

rm -rf "$scratch"
mkdir -p "$scratch"
# The older version: the same files, a lower version number.
stage="$build/dist/windows/stage"
older="$scratch/older.msi"
"$root/tools/make-msi.sh" "$older" "$arch" "0.0.1+fw0.01" 0.0.1 "$build/tarvex-updater.exe" \
    "$build/tarvex-updater-cli.exe" "$stage/README.txt" "$stage/LICENSE.txt"

# A copy of the prefix the other Wine tests use (the build's, or the kernel guest's), if made.
base_prefix=${TARVEX_WINE_PREFIX:-"$build/wine-prefix"}
export TARVEX_WINE_PREFIX="$scratch/prefix"
[ ! -f "$base_prefix/system.reg" ] || cp -a "$base_prefix" "$TARVEX_WINE_PREFIX"
. "$here/wine-session.sh"
wine_test_start "$build" tests/windows/tarvex-win32-probe.exe
installed="$WINEPREFIX/drive_c/$program_files/Tarvex Updater"
# The Start menu entry goes to the machine's Programs folder; Wine's installer resolves that to
# the user's when it runs the install as a user, which a test here cannot change.
start_menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
shortcuts() { find "${start_menus[@]}" -maxdepth 1 -name 'Tarvex Updater.lnk' 2>/dev/null; }

msiexec() { "$WINE" msiexec "$@"; "$WINESERVER" -w; }
system_path() {
    "$WINE" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH |
        tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p'
}
# The display versions of the installed products of this name.
products() {
    "$WINE" reg query "$software\Microsoft\Windows\CurrentVersion\Uninstall" /s | tr -d '\r' |
        awk '/^HKEY/ { name = ""; version = "" }
             /DisplayName/ { sub(/.*REG_SZ +/, ""); name = $0 }
             /DisplayVersion/ { sub(/.*REG_SZ +/, ""); version = $0 }
             name ~ /^Brenlo Tarvex Updater/ && version != "" { print version; name = "" }'
}

msiexec /i "$(windows_path "$older")" /qn || fail "the older installer did not install"
[ "$(products)" = 0.0.1 ] || fail "after the older install the products are: $(products)"

msiexec /i "$(windows_path "$msi")" /qn || fail "the installer did not install over the older one"
[ "$(products)" = "$(cat "$build/msi-version.txt")" ] ||
    fail "not one installed copy of the new version $(cat "$build/msi-version.txt"): $(products)"
for f in "$build/tarvex-updater.exe" "$build/tarvex-updater-cli.exe" "$stage/README.txt" \
    "$stage/LICENSE.txt"; do
    cmp -s "$f" "$installed/${f##*/}" || fail "${f##*/} is not installed as built"
done
echo "installed: $(cd "$installed" && ls | tr '\n' ' ')"
[ "$(shortcuts | wc -l)" = 1 ] || fail "not one Start menu entry: $(shortcuts)"
grep -aq "tarvex-updater.exe" "$(shortcuts)" || fail "the Start menu entry does not start the window"
case ";$(system_path);" in
    *";C:\\$program_files\\Tarvex Updater\\;"*) ;;
    *) fail "the command line's folder is not on the system PATH: $(system_path)" ;;
esac
# A new session finds the command line by the PATH alone (cmd's search of the PATH, written to a
# file: Wine's console hands a pipe nothing here).
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINE" cmd /c "for %i in (tarvex-updater-cli.exe) do @echo %~\$PATH:i> C:\\found.txt"
found=$(tr -d '\r' <"$WINEPREFIX/drive_c/found.txt")
[ "$found" = "C:\\$program_files\\Tarvex Updater\\tarvex-updater-cli.exe" ] ||
    fail "a new session does not find tarvex-updater-cli on the PATH: '$found'"

# The window from its installed place, through the smoke check (its own Xvfb, this prefix).
"$WINESERVER" -k >/dev/null 2>&1 || true
"$here/smoke-test.sh" "$build" "$scratch/installed-window.png" "$installed/tarvex-updater.exe" ||
    fail "the installed window fails the smoke check"

msiexec /x "$(windows_path "$msi")" /qn || fail "the uninstall failed"
[ ! -e "$installed" ] || fail "left behind: $(find "$installed" | tr '\n' ' ')"
[ -z "$(shortcuts)" ] || fail "the Start menu entry was left behind"
case "$(system_path)" in *"Tarvex Updater"*) fail "the PATH entry was left behind: $(system_path)" ;; esac
[ -z "$(products)" ] || fail "a product entry was left behind: $(products)"
echo "$arch installer: installs over an older version, starts, uninstalls leaving nothing"
# The prefix copy is large: gone once the test has passed.
wine_session_stop
rm -rf "$TARVEX_WINE_PREFIX"
