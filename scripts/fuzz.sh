#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each on a copy of its seed corpus: a fixed number of inputs from a fixed seed, so a
# run is repeatable, within a time limit (seconds, default 30). Any crash, leak, hang or
# sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${LOFTMERE_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}

export CCACHE_BASEDIR=$root
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

"$root/scripts/configure-sanitized.sh" "$build_dir" address,undefined -DLOFTMERE_FUZZ=ON -DLOFTMERE_BUILD_TESTS=OFF
targets=(state preset wav audioinput responsefile windowsettings)
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]/#/loftmere_fuzz_}"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp
declare -A runs=([state]=30000 [preset]=15000 [wav]=1500 [audioinput]=20000 [responsefile]=3000 [windowsettings]=20000)
for target in "${targets[@]}"; do
    corpus=$build_dir/corpus/$target
    rm -rf "$corpus" && mkdir -p "$corpus"
    cp "$root/tests/fuzz/corpus/$target"/* "$corpus/"
    echo "Fuzzing $target: ${runs[$target]} inputs, at most $seconds s"
    status=0
    "$build_dir/tests/fuzz/loftmere_fuzz_$target" "$corpus" -seed=1 -runs="${runs[$target]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build_dir/" > "$build_dir/fuzz-$target.log" 2>&1 || status=$?
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build_dir/fuzz-$target.log" || true
    if [ "$status" -ne 0 ] || grep -q -E 'ERROR: [A-Za-z]+Sanitizer|runtime error:' "$build_dir/fuzz-$target.log"; then
        grep -A 40 -E 'ERROR:|runtime error:' "$build_dir/fuzz-$target.log" | head -n 60
        echo "fuzz: $target FAILED (log: $build_dir/fuzz-$target.log)"
        exit 1
    fi
done
echo "fuzz: ${#targets[@]} passed, 0 failed"
