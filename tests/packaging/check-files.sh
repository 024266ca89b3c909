#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that a folder holds exactly the installed files of installed-files.txt: each one, and
# nothing besides; the programs executable, the rest not.
#   check-files.sh ROOT LIST WITH_CLI(0|1)
set -eu
root=$1
list=$2
with_cli=$3
[ -d "$root" ] || { echo "FAILED: $root does not exist"; exit 1; }
expected=$(mktemp)
trap 'rm -f "$expected"' EXIT
while read -r first rest; do
    case "$first" in
        "" | "#"*) continue ;;
        cli) [ "$with_cli" = 1 ] && echo "$rest" ;;
        *) echo "$first" ;;
    esac
done <"$list" | sort >"$expected"

actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)
if [ "$actual" != "$(cat "$expected")" ]; then
    echo "FAILED: the files differ (- expected, + found):"
    echo "$actual" | diff "$expected" - || true
    exit 1
fi
status=0
while read -r path; do
    case "$path" in
        bin/*) [ -x "$root/$path" ] || { echo "FAILED: $path is not executable"; status=1; } ;;
        *) [ ! -x "$root/$path" ] || { echo "FAILED: $path is executable"; status=1; } ;;
    esac
    [ -s "$root/$path" ] || { echo "FAILED: $path is empty"; status=1; }
done <"$expected"
[ "$status" -eq 0 ] && echo "all $(wc -l <"$expected") files in place"
exit "$status"
