#!/usr/bin/env bash
# A short run of every fuzz target on its seeds (about ten seconds each), as
# part of the test command. Long runs: see README.md in this folder.
# Usage: fuzz/smoke.sh [build-folder]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath -m "${1:-$(dirname "$here")/build-fuzz}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/build.sh" "$build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
failed=0
passed=0
for target in fuzz_json fuzz_word_list fuzz_progress fuzz_recent_mistakes fuzz_daily_tally fuzz_append fuzz_results_log \
              fuzz_list_table \
              fuzz_recent_mistakes_small_block fuzz_daily_tally_small_block fuzz_append_small_block; do
  if bash "$here/run.sh" "$target" 10 "$build" "$work" > "$work/$target.log" 2>&1; then
    passed=$((passed + 1))
    echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$') runs, no failure"
  else
    failed=$((failed + 1))
    echo "$target: FAILED"; tail -40 "$work/$target.log"
  fi
done
echo "fuzzing: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
