#!/bin/bash
# SPDX-License-Identifier: MIT
# The release script deletes only what a run of its own put into its folder: a table of folders
# as a user may give them, each prepared by tools/release-folder.sh, and the release script
# itself given a folder that holds someone else's file (the checkout's parent, say) must stop
# before it builds anything, the file untouched.
#   release-folder-check.sh SCRATCH_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$1
prepare=$root/tools/release-folder.sh
marker=.tarvex-release
status=0
fail() { echo "FAILED: $*"; status=1; }

mkdir -p "$scratch"
work=$(mktemp -d "$scratch/case.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each case: its name, how the folder is made, whether preparing it succeeds, and the entries
# (besides the marker) the folder holds afterwards.
setup_missing() { :; }
setup_empty() { mkdir "$1"; }
setup_foreign() { mkdir "$1" && echo notes >"$1/notes.txt"; }
setup_earlier_run() {
    mkdir "$1" && printf 'a.zip\nSHA256SUMS\n' >"$1/$marker" && touch "$1/a.zip" "$1/SHA256SUMS"
}
setup_earlier_run_and_foreign() { setup_earlier_run "$1" && echo notes >"$1/notes.txt"; }
setup_earlier_run_and_folder() { setup_earlier_run "$1" && mkdir "$1/.git"; }
# A marker may name a file, never a path: neither ../ nor an absolute one leads outside.
setup_marker_names_outside() {
    mkdir "$1" && echo keep >"$1.outside" && printf '../%s\n%s\n' "${1##*/}.outside" "$1.outside" >"$1/$marker"
}
setup_listed_but_a_folder() { mkdir -p "$1/a.zip/inner" && printf 'a.zip\n' >"$1/$marker"; }
setup_a_file() { echo text >"$1"; }

cases=(
    # name                        succeeds  entries afterwards
    "missing                      yes       -"
    "empty                        yes       -"
    "foreign                      no        notes.txt"
    "earlier_run                  yes       -"
    "earlier_run_and_foreign      no        SHA256SUMS,a.zip,notes.txt"
    "earlier_run_and_folder       no        .git,SHA256SUMS,a.zip"
    "marker_names_outside         yes       -"
    "listed_but_a_folder          no        a.zip"
)
for row in "${cases[@]}"; do
    read -r name succeeds expected <<<"$row"
    dir=$work/$name
    "setup_$name" "$dir"
    if "$prepare" prepare "$dir" 2>"$work/$name.err"; then result=yes; else result=no; fi
    [ "$result" = "$succeeds" ] || fail "$name: prepared: $result, expected $succeeds"
    if [ "$result" = no ] && ! grep -q "^REFUSED: .*nothing was deleted" "$work/$name.err"; then
        fail "$name: refused without saying why: $(cat "$work/$name.err")"
    fi
    entries=$(cd "$dir" && LC_ALL=C ls -A | grep -vx "$marker" | paste -sd, -)
    [ "${entries:--}" = "$expected" ] || fail "$name: the folder holds '${entries:--}', expected '$expected'"
    # A folder prepared for a release carries the marker for the run's files.
    [ "$result" = no ] || [ -f "$dir/$marker" ] || fail "$name: no $marker after preparing"
done
[ "$(cat "$work/marker_names_outside.outside" 2>/dev/null)" = keep ] ||
    fail "a marker naming a path outside its folder deleted that file"
setup_a_file "$work/a_file"
if "$prepare" prepare "$work/a_file" 2>/dev/null || [ "$(cat "$work/a_file")" != text ]; then
    fail "a file given as the release folder was accepted"
fi

# The release script itself, given a folder of someone else's, stops at once and deletes
# nothing (bounded: a script that went on would start a whole release build).
setup_foreign "$work/given"
timeout 60 "$root/tools/build-release.sh" "$work/given" "$work/given-build" >"$work/run.out" 2>&1
code=$?
[ "$code" -ne 0 ] && [ "$code" -ne 124 ] || fail "build-release.sh went on with a folder of someone else's (status $code)"
grep -q "^REFUSED: " "$work/run.out" || fail "build-release.sh did not say why it stopped: $(cat "$work/run.out")"
[ "$(cat "$work/given/notes.txt" 2>/dev/null)" = notes ] || fail "build-release.sh deleted someone else's file"
[ ! -e "$work/given-build" ] || fail "build-release.sh began to build in a refused folder"

[ "$status" -eq 0 ] && echo "the release folder: only an earlier run's files are removed, other folders refused"
exit "$status"
