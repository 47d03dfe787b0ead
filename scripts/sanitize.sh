#!/usr/bin/env bash
# Runs the tests once more under the sanitizers (clang): the unit, host and conformance tests
# under AddressSanitizer + UndefinedBehaviorSanitizer, and the thread-stress tests under
# ThreadSanitizer. Any report fails the run.
#   sanitize.sh [--quick]
# --quick runs the conformance suite at three of its seven sample rates (22.05, 48 and
# 384 kHz: the lowest, the most common and the longest responses); CI uses it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
asan_dir=${LOFTMERE_FUZZ_BUILD_DIR:-$root/build-fuzz}
tsan_dir=${LOFTMERE_TSAN_BUILD_DIR:-$root/build-tsan}
skip=()
if [ "${1:-}" = "--quick" ]; then
    skip=(-E "_(44100|88200|96000|192000)  #")
fi

export CCACHE_BASEDIR=$root
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
ctest=(ctest --no-tests=error --output-on-failure)

# The fuzzing build is instrumented for AddressSanitizer and UndefinedBehaviorSanitizer; here
# it builds the tests too.
"$root/scripts/configure-sanitized.sh" "$asan_dir" address,undefined -DLOFTMERE_FUZZ=ON -DLOFTMERE_BUILD_TESTS=ON
# The LV2 build step runs the plug-in in a helper that exits without tidying up: no leak check there.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$asan_dir" --parallel "$(nproc)"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
# No scan of thread-local storage: clang 14's leak checker misreads glibc 2.36's dynamic TLS
# blocks of a plug-in module a tool loaded (it takes a block for an old glibc layout, reads a
# header before it that is not there, and its scanning thread dies: "Tracer caught signal
# 11"). Nothing of ours lives in thread-local storage.
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp:use_tls=0
"$root/scripts/run-with-display.sh" "${ctest[@]}" --test-dir "$asan_dir" --parallel "$(nproc)" -LE window "${skip[@]}"
# The X11 libraries that windows load and unload keep allocations LeakSanitizer cannot place.
ASAN_OPTIONS=detect_leaks=0 "$root/scripts/run-with-display.sh" "${ctest[@]}" --test-dir "$asan_dir" -L window "${skip[@]}"

"$root/scripts/configure-sanitized.sh" "$tsan_dir" thread -DLOFTMERE_BUILD_TESTS=ON
cmake --build "$tsan_dir" --parallel "$(nproc)" --target loftmere_engine_stress_tests loftmere_plugin_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"${ctest[@]}" --test-dir "$tsan_dir" -L tsan
"$tsan_dir/tests/plugin/loftmere_plugin_tests"
echo "sanitize: all clean"
