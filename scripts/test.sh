#!/usr/bin/env bash
# Runs every test: installs what the build needs, builds, and runs ctest with an X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${LOFTMERE_BUILD_DIR:-$root/build}

"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"
"$root/scripts/run-with-display.sh" ctest --no-tests=error --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
