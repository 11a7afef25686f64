#!/usr/bin/env bash
# Builds the libFuzzer targets (incrementally) in a folder of their own.
# Usage: fuzz/build.sh [build-folder]   (default: <repo>/build-fuzz)
# Needs clang with libFuzzer (Debian: clang, libclang-rt-dev), Qt 6 Core
# and simdjson development files; the test command installs them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$(dirname "$here")/build-fuzz}
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None > /dev/null
cmake --build "$out" --parallel "$(nproc)"
