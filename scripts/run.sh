#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvarin with its bundled word
# list. The learner's data folder "Kelvarin" is created in the directory you
# run this from.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh" run
exec "${KELVARIN_BUILD_DIR:-$here/build-run}/bin/kelvarin"
