#!/usr/bin/env bash
# Configures and builds everything (plug-in in all formats, tools, tests, benchmarks) into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${LOFTMERE_BUILD_DIR:-$root/build}

export CCACHE_BASEDIR=$root
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# Configure once (or when given options): the build re-runs CMake itself when a CMakeLists
# changes, and configuring again would make JUCE rewrite the resource table and relink.
if [ ! -f "$build_dir/build.ninja" ] || [ $# -gt 0 ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
fi
cmake --build "$build_dir" --parallel "$(nproc)"
