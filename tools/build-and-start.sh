#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, builds one program of the project and starts it with the given
# options. The README's start commands are thin wrappers around it.
#   build-and-start.sh TARGET PATH-IN-BUILD [options...]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"
program="$2"
shift 2
"$root/tools/setup-deps.sh" run
# The tests are built by tools/run-tests.sh, in build folders of their own.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$root/build" -j2 --target "$target"
exec "$root/build/$program" "$@"
