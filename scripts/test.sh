#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest (headless:
# the tests set QT_QPA_PLATFORM=offscreen and SDL's dummy audio driver). Then
# runs the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVARIN_BUILD_DIR:-$here/build}"

bash "$here/scripts/setup.sh"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)"

echo "== the same tests, with AddressSanitizer and UndefinedBehaviorSanitizer"
asan="$here/build-asan"
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARIN_SANITIZE=ON > /dev/null
cmake --build "$asan" --parallel "$(nproc)"
# The package test builds and starts the release package; it runs above.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$asan" --output-on-failure --timeout 900 -j "$(nproc)" -E test_package

if [ -f "$here/fuzz/smoke.sh" ]; then
  echo "== fuzz smoke run"
  bash "$here/fuzz/smoke.sh" "$here/build-fuzz"
fi
