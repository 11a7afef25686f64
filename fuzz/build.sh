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

# The core library once, with coverage but without libFuzzer's main. Always
# compiled afresh: a header change must reach every object.
objects=()
pids=()
for src in "$repo"/src/core/*.cpp; do
    obj="$out/core/$(basename "${src%.cpp}").o"
    "$CXX" "${common[@]}" "${qt_cflags[@]}" -fsanitize=fuzzer-no-link,$sanitizers -c "$src" -o "$obj" &
    pids+=($!)
    objects+=("$obj")
    if (( ${#pids[@]} >= $(nproc) )); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

link() {  # link TARGET SOURCE [FLAGS...]
    local name=$1 src=$2
    shift 2
    echo "build $name"
    "$CXX" "${common[@]}" "${qt_cflags[@]}" -I"$here" -fsanitize=fuzzer,$sanitizers "$@" \
        "$here/$src.cpp" "${objects[@]}" "${libs[@]}" -o "$out/$name"
}
for target in fuzz_json fuzz_word_list fuzz_progress fuzz_recent_mistakes fuzz_daily_tally fuzz_append fuzz_results_log; do
    link "$target" "$target"
done
# The log is read in blocks of 1 MiB, more than any fuzz input: these read
# it 32 bytes at a time, so short inputs cross block boundaries anywhere.
for target in fuzz_recent_mistakes fuzz_daily_tally fuzz_append; do
    link "${target}_small_block" "$target" -DKELVARIN_FUZZ_BLOCK=32
done
echo "fuzz targets in $out"
