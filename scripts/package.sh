#!/usr/bin/env bash
# Installs what is missing, builds a release, and makes the Debian package
# build-release/kelvarin_<version>_amd64.deb (install it with
# `sudo apt install ./build-release/kelvarin_*.deb`).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export KELVARIN_BUILD_DIR="$here/build-release" KELVARIN_BUILD_TYPE=Release
bash "$here/scripts/setup.sh" package
cd "$KELVARIN_BUILD_DIR"
cpack -G DEB
ls -1 "$KELVARIN_BUILD_DIR"/kelvarin_*.deb
