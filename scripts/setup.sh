#!/usr/bin/env bash
# Installs the Debian packages Kelvarin needs (only those missing) and
# configures + builds the project in ./build. Safe to run any number of times.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KELVARIN_BUILD_DIR:-$here/build}"

packages=(
  # tool chain
  g++ cmake pkg-config ninja-build
  # windows, widgets, the daily chart
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  # the keyboard test switches accessibility on through the platform layer
  qt6-base-private-dev
  # the tests that drive the real program with real key events and signals
  xvfb libxtst-dev
  # JSON parsing
  libsimdjson-dev
  # audio output and speech
  libsdl2-dev libsdl2-mixer-dev flite1-dev
  # fonts: "Arial" -> Liberation Sans, Japanese glyphs, colour emoji
  fonts-liberation2 fonts-noto-cjk fonts-noto-color-emoji
  # the word-list test's dictionary, benchmarks
  wamerican libbenchmark-dev
  # the Debian package and its checks
  dpkg-dev desktop-file-utils appstream
  # the fuzz targets (libFuzzer comes with clang's runtime)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${KELVARIN_BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build_dir" --parallel "$(nproc)"
