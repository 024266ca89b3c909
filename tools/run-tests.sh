#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, checks the sources' format, then builds and runs every test in three
# configurations: a normal build with warnings as errors, AddressSanitizer with
# UndefinedBehaviorSanitizer, and ThreadSanitizer, each in its own build directory; after the
# normal build, checks that its Debian package and the Windows zips are reproducible. Exits
# non-zero if any fails; the last lines are CTest's summary of each run and the tests that failed.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh" test || exit 1
jobs="${TARVEX_JOBS:-2}"

failed=0
summaries=""

# --- Style: every C++ source as .clang-format has it (`cmake --build build --target format`).
echo "=== Format"
"$root/tools/format.sh" --check || { echo "format check failed"; failed=1; }

# --- Windows: cross-build the i686 and x86_64 executables first; the normal build's tests check
# their PE headers and start the x86_64 one under Wine (they are skipped if this build failed).
echo "=== Windows builds ($root/build-windows)"
if ! "$root/tools/build-windows.sh" "$root/build-windows"; then
    echo "build failed: windows"; failed=1
fi
for config in normal asan tsan; do
    case "$config" in
        normal) options="-DTARVEX_WERROR=ON" ;;
        asan) options="-DTARVEX_WERROR=ON -DTARVEX_SANITIZE=address,undefined" ;;
        tsan) options="-DTARVEX_WERROR=ON -DTARVEX_SANITIZE=thread" ;;
    esac
    dir="$root/build-test-$config"
    echo "=== $config build ($dir)"
    # shellcheck disable=SC2086
    if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug $options; then
        echo "configure failed: $config"; failed=1; continue
    fi
    if ! cmake --build "$dir" -j"$jobs"; then
        echo "build failed: $config"; failed=1; continue
    fi
    log="$dir/ctest.log"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" >"$log" 2>&1
    status=$?
    cat "$log"
    summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)"
    [ "$status" -eq 0 ] && [ -n "$summary" ] || { echo "tests failed: $config"; failed=1; }
    # The names of the failed tests travel with the summary, so the end of the output says which.
    failures="$(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
        grep -E '^[[:space:]]+[0-9]+ - ' | sed "s/^[[:space:]]*/    $config: /")"
    summaries="$summaries
${summary:-$config: no CTest summary}${failures:+
$failures}"
    # The normal build's package and the Windows zips, built a second time elsewhere: same bytes.
    if [ "$config" = normal ]; then
        echo "=== Reproducible packages ($root/build-repro)"
        "$root/tools/check-reproducible.sh" "$dir" "$root/build-windows" "$root/build-repro" ||
            { echo "reproducibility check failed"; failed=1; }
    fi
done

# CTest's summary of each run, in the order normal, asan+ubsan, tsan.
echo "=== CTest summaries (normal, asan+ubsan, tsan):$summaries"
exit "$failed"
