#!/bin/sh
# SPDX-License-Identifier: MIT
# Every document that names the release names the one the build was made for, with the
# commit's date, and no other: the AppStream data (version and date), both manual pages'
# headers, the Debian changelog and the package's README.
#   check-release-documents.sh METAINFO MAN_DIR CHANGELOG_GZ README PACKAGE_VERSION RELEASE_TEXT
#                              PROGRAM_VERSION [EPOCH]
# MAN_DIR holds tarvex-updater.1.gz and tarvex-updater-cli.1.gz. EPOCH (seconds) is the date the
# documents must carry; without it, the commit's (tools/source-date-epoch.sh).
set -eu
metainfo=$1 man_dir=$2 changelog=$3 readme=$4 package=$5 release=$6 program=$7
epoch=${8:-$("$(dirname "$0")/../../tools/source-date-epoch.sh")}
day=$(date -u -d "@$epoch" +%Y-%m-%d)
month=$(LC_ALL=C date -u -d "@$epoch" '+%B %Y')
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Says whether the text names only this release: any other V<major>.<minor> or +fw<number>
# is a stale one.
only_this_release() {
    others=$(printf '%s\n' "$2" | grep -oE 'V[0-9A-F]+\.[0-9A-F]{2}\b|\+fw[0-9A-Za-z.]+' |
        grep -vxF -e "$release" -e "+fw${package#*+fw}" | sort -u || true)
    [ -z "$others" ] || fail "$1 names another release: $others"
}

text=$(cat "$metainfo")
printf '%s\n' "$text" | grep -qF "<release version=\"$package\" date=\"$day\">" ||
    fail "$metainfo: no <release version=\"$package\" date=\"$day\">"
printf '%s\n' "$text" | grep -qF "firmware release $release." || fail "$metainfo: no $release"
only_this_release "$metainfo" "$text"

for page in tarvex-updater.1 tarvex-updater-cli.1; do
    text=$(gzip -dc "$man_dir/$page.gz")
    header=$(printf '%s\n' "$text" | head -n 1)
    case "$header" in
    *"\"$month\" \"Tarvex Updater $program (release $release)\""*) ;;
    *) fail "$page: header $header, not \"$month\" \"Tarvex Updater $program (release $release)\"" ;;
    esac
    printf '%s\n' "$text" | grep -qF "($release)" || fail "$page: the release $release unnamed"
    only_this_release "$page" "$text"
done

text=$(gzip -dc "$changelog")
changelog_date=$(LC_ALL=C date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S +0000')
printf '%s\n' "$text" | head -n 1 | grep -qF "tarvex-updater ($package) " ||
    fail "changelog: first line $(printf '%s\n' "$text" | head -n 1)"
printf '%s\n' "$text" | grep -qF "firmware release $release." || fail "changelog: no $release"
printf '%s\n' "$text" | grep -qF "  $changelog_date" || fail "changelog: not dated $changelog_date"
only_this_release changelog "$text"

text=$(cat "$readme")
printf '%s\n' "$text" | grep -qF "Version $package " || fail "README: no Version $package"
printf '%s\n' "$text" | grep -qF "($release)" || fail "README: the release $release unnamed"
only_this_release README "$text"

[ "$failures" = 0 ] || { echo "(the documents are written at build time: a build made before the last commit names its date)"; exit 1; }
echo "every document names $package ($release) of $day"
