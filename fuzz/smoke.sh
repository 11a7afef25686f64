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
# Every target that targets.txt lists, then its small-block build where it has one.
targets=()
while read -r name options; do
  case "$name" in ''|'#'*) continue ;; esac
  targets+=("$name")
  if [[ " $options " == *" small-block "* ]]; then targets+=("${name}_small_block"); fi
done < "$here/targets.txt"
for target in "${targets[@]}"; do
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
