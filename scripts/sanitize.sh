#!/usr/bin/env bash
# Runs the tests once more under the sanitizers (clang): every unit, host and conformance test
# under AddressSanitizer + UndefinedBehaviorSanitizer, and the thread-stress tests under
# ThreadSanitizer. Any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
asan_dir=${LOFTMERE_FUZZ_BUILD_DIR:-$root/build-fuzz}
tsan_dir=${LOFTMERE_TSAN_BUILD_DIR:-$root/build-tsan}

export CCACHE_BASEDIR=$root
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOFTMERE_BUILD_BENCH=OFF)

# The fuzzing build is already instrumented for AddressSanitizer and UndefinedBehaviorSanitizer;
# it builds the tests too.
cmake -S "$root" -B "$asan_dir" -G Ninja "${clang[@]}" -DLOFTMERE_SANITIZE=address,undefined -DLOFTMERE_FUZZ=ON \
    -DLOFTMERE_BUILD_TESTS=ON
# The LV2 build step runs the plug-in in a helper that exits without tidying up: no leak check there.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$asan_dir" --parallel "$(nproc)"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp
"$root/scripts/run-with-display.sh" ctest --test-dir "$asan_dir" --output-on-failure --parallel "$(nproc)" -LE gui
# The X11 libraries that windows load and unload keep allocations LeakSanitizer cannot place.
ASAN_OPTIONS=detect_leaks=0 "$root/scripts/run-with-display.sh" ctest --test-dir "$asan_dir" --output-on-failure -L gui

cmake -S "$root" -B "$tsan_dir" -G Ninja "${clang[@]}" -DLOFTMERE_SANITIZE=thread -DLOFTMERE_BUILD_TESTS=ON
cmake --build "$tsan_dir" --parallel "$(nproc)" --target loftmere_engine_stress_tests loftmere_plugin_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$tsan_dir" --output-on-failure -L tsan
"$tsan_dir/tests/plugin/loftmere_plugin_tests"
