#!/usr/bin/env bash
# Builds the libFuzzer targets against the core sources.
# Usage: fuzz/build.sh [build-folder]   (default: <repo>/build-fuzz)
# Needs clang with libFuzzer (Debian: clang, libclang-rt-14-dev), Qt 6 Core
# and simdjson development files.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
out=${1:-$repo/build-fuzz}
mkdir -p "$out/core"

CXX=${CXX:-clang++}
sanitizers=address,undefined
common=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fno-sanitize-recover=undefined
        -I"$repo/src" -DKELVARIN_RESOURCE_SUBDIR='"share/kelvarin"')
read -r -a qt_cflags <<<"$(pkg-config --cflags Qt6Core)"
read -r -a qt_libs <<<"$(pkg-config --libs Qt6Core)"
libs=("${qt_libs[@]}" -lsimdjson)

# The core library once, with coverage but without libFuzzer's main.
objects=()
for src in "$repo"/src/core/*.cpp; do
    obj="$out/core/$(basename "${src%.cpp}").o"
    if [[ ! -f "$obj" || "$src" -nt "$obj" || -n "$(find "$repo/src/core" -name '*.h' -newer "$obj")" ]]; then
        echo "compile $(basename "$src")"
        "$CXX" "${common[@]}" "${qt_cflags[@]}" -fsanitize=fuzzer-no-link,$sanitizers -c "$src" -o "$obj"
    fi
    objects+=("$obj")
done

targets=(fuzz_json fuzz_word_list fuzz_progress fuzz_recent_mistakes fuzz_daily_tally fuzz_append)
for target in "${targets[@]}"; do
    echo "build $target"
    "$CXX" "${common[@]}" "${qt_cflags[@]}" -I"$here" -fsanitize=fuzzer,$sanitizers \
        "$here/$target.cpp" "${objects[@]}" "${libs[@]}" -o "$out/$target"
done
echo "fuzz targets in $out"
