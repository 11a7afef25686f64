#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest (headless:
# the tests set QT_QPA_PLATFORM=offscreen and SDL's dummy audio driver).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
ctest --test-dir "${KELVARIN_BUILD_DIR:-$here/build}" --output-on-failure --timeout 600 -j "$(nproc)"
