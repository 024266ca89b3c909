#!/bin/sh
# SPDX-License-Identifier: MIT
# Formats the project's C++ sources with the committed .clang-format, or with --check only says
# which ones differ from it (exit 1), as the test command does before it builds anything.
# usage: tools/format.sh [--check]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }
files=$(git ls-files '*.cpp' '*.h')
[ -n "$files" ] || { echo "no sources found: run from a git checkout" >&2; exit 1; }
if [ "${1:-}" = "--check" ]; then
    # shellcheck disable=SC2086
    clang-format --dry-run -Werror $files
    echo "format: every C++ source follows .clang-format"
else
    # shellcheck disable=SC2086
    clang-format -i $files
fi
