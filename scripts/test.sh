#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest (headless:
# the tests set QT_QPA_PLATFORM=offscreen and SDL's dummy audio driver, and
# the real-input tests start an Xvfb of their own; as root, the permission
# checks run again as an unprivileged user it creates). Then runs the whole
# suite again built with AddressSanitizer and UndefinedBehaviorSanitizer, and a
# short run of each fuzz target. Every stage runs even when one before it
# failed; the command fails if any did.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVARIN_BUILD_DIR:-$here/build}"
failed=()

bash "$here/scripts/setup.sh" test

# The tests that file permissions must bind run again as this unprivileged
# user when the command runs as root (test_bad_files_unprivileged), and must
# then really run: a skip fails them.
if [ "$(id -u)" -eq 0 ]; then
  id -u kelvarin-test > /dev/null 2>&1 ||
    useradd --system --user-group --no-create-home --shell /usr/sbin/nologin kelvarin-test ||
    echo "could not create the user kelvarin-test: test_bad_files_unprivileged will fail"
  export KELVARIN_REQUIRE_UNPRIVILEGED=1
fi
# Each test's time limit is set where it is registered (tests/CMakeLists.txt),
# for two slow cores; the sanitizer build multiplies them.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || failed+=("tests")

echo "== the same tests, with AddressSanitizer and UndefinedBehaviorSanitizer"
asan="$here/build-asan"
# The sanitizers make the tests some three times slower: their limits are
# three times the plain build's.
if cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARIN_SANITIZE=ON -DKELVARIN_WERROR=ON \
     -DKELVARIN_TEST_TIMEOUT_FACTOR=3 > /dev/null &&
   cmake --build "$asan" --parallel "$(nproc)"; then
  # The package test builds and starts the release package; it runs above.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure -j "$(nproc)" -E test_package || failed+=("sanitizer tests")
else
  failed+=("sanitizer build")
fi

echo "== fuzz smoke run"
bash "$here/fuzz/smoke.sh" "$here/build-fuzz" || failed+=("fuzzing")

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
