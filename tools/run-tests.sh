#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs what is missing, checks the sources' format, then builds and runs every test in three
# configurations: a normal build with warnings as errors, AddressSanitizer with
# UndefinedBehaviorSanitizer, and ThreadSanitizer, each in its own build directory; checks that
# the normal build's Debian package and the Windows zips are reproducible. Exits non-zero if any
# fails; the last lines are the time of every phase, CTest's summary of each run and the tests
# that failed.
#
# Once everything is built, two lanes run side by side: the normal build's tests that boot the
# kernel guest (label "kernel"; software emulation, mostly one busy core, and timing that
# matters in there), one at a time: two guests at once each ran half as fast and left the other
# lane nothing. Everything else runs beside it at a lower priority, so that the guest never
# waits for it. Each phase's output is printed whole when the phase ends.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TARVEX_JOBS:-2}"
run_started=$(date +%s)
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
touch "$state/failed"

# phase LANE NAME COMMAND...: runs the command with its output kept, then prints the output and
# keeps the time for the closing table; returns the command's status.
phase() {
    local lane=$1 name=$2 started status
    shift 2
    started=$(date +%s)
    "$@" >"$state/$lane.out" 2>&1
    status=$?
    {
        flock 9
        echo "=== $name"
        cat "$state/$lane.out"
    } 9>"$state/print.lock"
    printf '    %-44s %6d s\n' "$name" $(($(date +%s) - started)) >>"$state/phases-$lane"
    return $status
}
failed() { echo "$*" >>"$state/failed"; }

# tests LANE CONFIG BUILD_DIR [CTEST_ARG]...: one CTest run; its summary and failed tests go to
# the closing lines, and every test over 30 s to the table under the run.
tests() {
    local lane=$1 config=$2 dir=$3 log status summary
    shift 3
    log="$dir/ctest-$lane.log"
    phase "$lane" "$config: tests${1:+ ($*)}" ctest --test-dir "$dir" --output-on-failure "$@"
    status=$?
    cp "$state/$lane.out" "$log"
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [ .*]*[A-Za-z*]+[^0-9]* ([0-9]+)\.[0-9]+ sec$/\2 \1/p' "$log" |
        awk '$1 > 30 { printf "      %-42s %6d s\n", $2, $1 }' >>"$state/phases-$lane"
    summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)"
    [ "$status" -eq 0 ] && [ -n "$summary" ] || failed "tests failed: $config${1:+ ($*)}"
    {
        echo "${summary:-$config: no CTest summary}"
        # The names of the failed tests travel with the summary, so the end says which.
        sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
            grep -E '^[[:space:]]+[0-9]+ - ' | sed "s/^[[:space:]]*/    $config: /"
    } >>"$state/summaries-$lane"
}

phase main "install missing packages" "$root/tools/setup-deps.sh" test || { cat "$state/failed"; exit 1; }

# Compiled objects are kept between runs in the test cache (tools/test-cache.sh): ccache finds
# one again only for the same compiler, options and preprocessed source, paths taken relative to
# the clone (but in the normal build, below), so a fresh clone of a commit built before compiles
# little. The reproducibility check's second build compiles everything itself.
. "$root/tools/test-cache.sh"
if command -v ccache >/dev/null; then
    CCACHE_DIR=$(test_cache_dir ccache)
    CCACHE_BASEDIR=$root CCACHE_MAXSIZE=8G
    CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_DIR CCACHE_BASEDIR CCACHE_MAXSIZE CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
    ccache --zero-stats >/dev/null
fi

# --- Style: every C++ source as .clang-format has it (`cmake --build build --target format`).
phase main "format check" "$root/tools/format.sh" --check || failed "format check failed"

# --- The Windows programs (the normal build's tests check them) and the normal build, on every
# core.
phase main "windows builds (i686, x86_64)" "$root/tools/build-windows.sh" "$root/build-windows" ||
    failed "build failed: windows"
# build CONFIG: configures and builds one Linux configuration in build-test-CONFIG.
build() {
    local config=$1 options="-DTARVEX_WERROR=ON"
    case "$config" in
        asan) options="$options -DTARVEX_SANITIZE=address,undefined" ;;
        tsan) options="$options -DTARVEX_SANITIZE=thread" ;;
    esac
    # shellcheck disable=SC2086
    phase main "$config: configure" cmake -S "$root" -B "$root/build-test-$config" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug $options || { failed "configure failed: $config"; return 1; }
    # The normal build's package is compared byte for byte with one built without the cache,
    # and ccache's paths relative to the clone would change the file names the compiler records
    # in it: its objects are found again only where the clone's path is the same.
    local relative=${CCACHE_BASEDIR:-}
    [ "$config" != normal ] || relative=""
    phase main "$config: build" env CCACHE_BASEDIR="$relative" \
        cmake --build "$root/build-test-$config" -j"$jobs" || { failed "build failed: $config"; return 1; }
}

# --- The guest's lane: the normal build's tests that boot the kernel guest, one at a time.
guest_lane=""
if build normal; then
    # CTest lists the GoogleTest cases of each test program when it first runs after a build,
    # writing the lists into the build folder: done once here, not by both lanes at once.
    ctest --test-dir "$root/build-test-normal" -N >/dev/null
    tests guest normal "$root/build-test-normal" -L kernel &
    guest_lane=$!

    # --- The host's lane, beside it at a lower priority from here on: the rest of the normal
    # build's tests, its package and the Windows zips built a second time elsewhere (same
    # bytes), then each sanitizer build and its tests.
    renice -n "${TARVEX_HOST_LANE_NICE:-10}" -p $$ >/dev/null
    tests main normal "$root/build-test-normal" -LE kernel -j"$jobs"
    phase main "reproducibility check" "$root/tools/check-reproducible.sh" "$root/build-test-normal" \
        "$root/build-windows" "$root/build-repro" || failed "reproducibility check failed"
fi
for config in asan tsan; do
    build "$config" && tests main "$config" "$root/build-test-$config" -j"$jobs"
done
[ -z "$guest_lane" ] || wait "$guest_lane"

if command -v ccache >/dev/null; then
    ccache --print-stats | awk -F'\t' '$1 ~ /^(direct|preprocessed)_cache_hit$/ { hit += $2 }
        $1 == "cache_miss" { miss += $2 }
        END { printf "    %-44s %6d of %d\n", "compilations found in the cache", hit, hit + miss }' \
        >>"$state/phases-main"
fi
echo "=== Time of each phase (tests over 30 s under their run):"
cat "$state/phases-main"
[ ! -f "$state/phases-guest" ] || { echo "  beside the lane above, the guest's:"; cat "$state/phases-guest"; }
printf '    %-44s %6d s\n' "the whole test command" $(($(date +%s) - run_started))
# CTest's summary of each run: the normal build's host tests, the sanitizer builds', then the
# normal build's guest tests.
echo "=== CTest summaries (normal, asan+ubsan, tsan; normal in the guest):"
cat "$state/summaries-main" "$state/summaries-guest" 2>/dev/null
if [ -s "$state/failed" ]; then
    cat "$state/failed"
    exit 1
fi
exit 0
