#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks a README shipped to users (the Debian package's, a Windows zip's): it has each heading
# given, as a line of its own, tells of --json and the exit codes, and says nothing about
# building the program, which is the repository README's business.
#   check-readme.sh FILE HEADING...
set -eu
file=$1
shift
[ -s "$file" ] || { echo "FAILED: $file is missing or empty"; exit 1; }
text=$(tr -d '\r' <"$file")
status=0
for heading in "$@" "EXIT STATUS" "COPYRIGHT"; do
    grep -qx "$heading" <<<"$text" || { echo "FAILED: no heading \"$heading\""; status=1; }
done
grep -q -- "--json" <<<"$text" || { echo "FAILED: --json is not mentioned"; status=1; }
if grep -niwE "cmake|ninja|qemu|build-windows|build-deb|run-tests|setup-deps" <<<"$text"; then
    echo "FAILED: the lines above are about building the program"
    status=1
fi
[ "$status" -eq 0 ] && echo "$file: a README for users"
exit "$status"
