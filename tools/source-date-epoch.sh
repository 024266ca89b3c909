#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the time every date in a build is set to, in seconds since 1970: SOURCE_DATE_EPOCH if
# it is set, otherwise the commit time of the checkout, otherwise (a tree unpacked from a
# source tarball, which git archive made) the commit time written into tools/commit-time.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd -P)"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
elif [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
    # The tree is a checkout of its own (not a tarball's tree unpacked inside another one).
    git -C "$root" log -1 --format=%ct
else
    time=$(cat "$root/tools/commit-time")
    case "$time" in
        *[!0-9]* | "") echo "no commit time: not a git checkout, nor a tree from git archive" >&2; exit 1 ;;
    esac
    echo "$time"
fi
