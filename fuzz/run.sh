#!/usr/bin/env bash
# Runs one fuzz target on its seeds.
# Usage: fuzz/run.sh TARGET [seconds] [build-folder] [work-folder]
# (a *_small_block target uses the seeds of the target it is built from)
# New inputs go to <work-folder>/corpus/TARGET, crashes to
# <work-folder>/crashes/TARGET/ (work folder default: ./fuzz-work). The
# targets change their working directory at start, so every path handed to
# libFuzzer is made absolute here.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
target=${1:?target name, e.g. fuzz_json}
seconds=${2:-600}
build=$(realpath -m "${3:-$(dirname "$here")/build-fuzz}")
work=$(realpath -m "${4:-fuzz-work}")

mkdir -p "$work/corpus/$target" "$work/crashes/$target"
exec "$build/$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 -max_len=65536 \
    -print_final_stats=1 -dict="$here/json.dict" -artifact_prefix="$work/crashes/$target/" \
    "$work/corpus/$target" "$here/corpus/${target%_small_block}"
