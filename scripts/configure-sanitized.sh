#!/usr/bin/env bash
# Configures a clang build instrumented with the given sanitizers, for the fuzzing and
# sanitizer runs:
#   configure-sanitized.sh <build folder> <sanitizers, e.g. address,undefined> [cmake arguments]
# Optimised lightly, with line tables only: reports keep file and line, and the JUCE modules
# compile in a fraction of the time full debug information takes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
sanitizers=$2
shift 2

cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    -DLOFTMERE_SANITIZE="$sanitizers" -DLOFTMERE_BUILD_BENCH=OFF "$@"
