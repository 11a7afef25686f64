#!/usr/bin/env bash
# A short run of every fuzz target on its seeds (ten seconds each, as many at
# a time as there are cores), as part of the test command. Long runs: see
# README.md in this folder.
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
# As many at a time as there are cores, at most four (each may take up to
# its memory limit): each runs for its ten seconds of wall-clock time
# whatever else runs.
at_once=$(nproc); ((at_once > 4)) && at_once=4
run_one() {
  if bash "$here/run.sh" "$1" 10 "$build" "$work" > "$work/$1.log" 2>&1; then
    echo passed > "$work/$1.status"
  else
    echo failed > "$work/$1.status"
  fi
}
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= at_once)); do wait -n || true; done
  run_one "$target" &
done
wait
for target in "${targets[@]}"; do
  if [ "$(cat "$work/$target.status" 2>/dev/null)" = passed ]; then
    passed=$((passed + 1))
    echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$') runs, no failure"
  else
    failed=$((failed + 1))
    echo "$target: FAILED"; tail -40 "$work/$target.log"
  fi
done
echo "fuzzing: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
