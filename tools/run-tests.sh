#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, checks the sources' format, then builds and runs every test in three
# configurations: a normal build with warnings as errors, AddressSanitizer with
# UndefinedBehaviorSanitizer, and ThreadSanitizer, each in its own build directory; after the
# normal build, checks that its Debian package and the Windows zips are reproducible. Exits
# non-zero if any fails; the last lines are the time of every phase, CTest's summary of each run
# and the tests that failed.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TARVEX_JOBS:-2}"

failed=0
summaries=""
phases=""
run_started=$(date +%s)

# timed NAME COMMAND...: runs the command and keeps its time for the closing table.
timed() {
    name=$1
    shift
    phase_started=$(date +%s)
    "$@"
    phase_status=$?
    phases="$phases
$(printf '    %-44s %6d s' "$name" $(($(date +%s) - phase_started)))"
    return $phase_status
}

timed "install missing packages" "$root/tools/setup-deps.sh" test || exit 1

# Compiled objects are kept between runs in the test cache (tools/test-cache.sh): ccache finds
# one again only for the same compiler, options and preprocessed source, paths taken relative to
# the clone, so a fresh clone of a commit built before compiles little. The reproducibility
# check's second build compiles everything itself.
. "$root/tools/test-cache.sh"
if command -v ccache >/dev/null; then
    CCACHE_DIR=$(test_cache_dir ccache)
    CCACHE_BASEDIR=$root CCACHE_MAXSIZE=8G
    CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_DIR CCACHE_BASEDIR CCACHE_MAXSIZE CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
    ccache --zero-stats >/dev/null
fi

# --- Style: every C++ source as .clang-format has it (`cmake --build build --target format`).
echo "=== Format"
timed "format check" "$root/tools/format.sh" --check || { echo "format check failed"; failed=1; }

# --- Windows: cross-build the i686 and x86_64 executables first; the normal build's tests check
# their PE headers and start the x86_64 one under Wine (they are skipped if this build failed).
echo "=== Windows builds ($root/build-windows)"
if ! timed "windows builds (i686, x86_64)" "$root/tools/build-windows.sh" "$root/build-windows"; then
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
    if ! timed "$config: configure" cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug $options; then
        echo "configure failed: $config"; failed=1; continue
    fi
    if ! timed "$config: build" cmake --build "$dir" -j"$jobs"; then
        echo "build failed: $config"; failed=1; continue
    fi
    log="$dir/ctest.log"
    timed "$config: tests" sh -c 'ctest --test-dir "$1" --output-on-failure -j"$2" >"$3" 2>&1' \
        sh "$dir" "$jobs" "$log"
    status=$?
    cat "$log"
    # Every test over 30 s, under its run's phase, so that the table shows where the time goes.
    phases="$phases$(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [ .*]*[A-Za-z*]+[^0-9]* ([0-9]+)\.[0-9]+ sec$/\2 \1/p' "$log" |
        awk '$1 > 30 { printf "\n      %-42s %6d s", $2, $1 }')"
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
        timed "reproducibility check" "$root/tools/check-reproducible.sh" "$dir" "$root/build-windows" \
            "$root/build-repro" || { echo "reproducibility check failed"; failed=1; }
    fi
done

if command -v ccache >/dev/null; then
    phases="$phases
$(ccache --print-stats | awk -F'\t' '$1 ~ /^(direct|preprocessed)_cache_hit$/ { hit += $2 }
        $1 == "cache_miss" { miss += $2 }
        END { printf "    %-44s %6d of %d", "compilations found in the cache", hit, hit + miss }')"
fi
echo "=== Time of each phase (tests over 30 s under their run):$phases
$(printf '    %-44s %6d s' "the whole test command" $(($(date +%s) - run_started)))"
# CTest's summary of each run, in the order normal, asan+ubsan, tsan.
echo "=== CTest summaries (normal, asan+ubsan, tsan):$summaries"
exit "$failed"
