#!/usr/bin/env bash
# Installs the Debian packages one of the commands needs (only those missing)
# and configures + builds the project. Safe to run any number of times.
# Usage: setup.sh run|test|package
#   run      the program alone: compiler, Qt, simdjson, libcsv, Eigen, LBFGSpp, SDL2, flite, fonts
#   test     the program, every test, the benchmarks and the fuzz targets
#   package  the program and the tools that make and check the Debian package
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
what=${1:-run}

# What the program needs to build and run.
run_packages=(
  g++ cmake pkg-config ninja-build
  # windows, widgets, the daily chart, the window icon
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  # JSON parsing; CSV and TSV word lists
  libsimdjson-dev libcsv-dev
  # the memory model's fit: derivatives and the bounded optimiser (header-only)
  libeigen3-dev liblbfgspp-dev
  # audio output and speech
  libsdl2-dev libsdl2-mixer-dev flite1-dev
  # fonts: "Arial" -> Liberation Sans, Japanese glyphs, colour emoji
  fonts-liberation2 fonts-noto-cjk fonts-noto-color-emoji
)
# What making and checking the Debian package adds: dpkg-shlibdeps, and
# Debian's checks of the package, its desktop entry, its AppStream data and
# its manual pages.
package_packages=(dpkg-dev desktop-file-utils appstream lintian man-db)
# What the tests add: accessibility through the platform layer, the word
# list's dictionary, a display server with XTest for real key events, the
# benchmarks, the fuzz targets (libFuzzer comes with clang's runtime), the
# package test, and useradd for the unprivileged user of the permission checks.
test_packages=(
  qt6-base-private-dev wamerican xvfb libxtst-dev libbenchmark-dev clang libclang-rt-dev passwd
  dbus-x11 dunst
  # the bench's second optimiser for the fit, against the one the program uses
  libnlopt-dev
  "${package_packages[@]}"
)

packages=("${run_packages[@]}")
cmake_options=(-DBUILD_TESTING=OFF -DKELVARIN_BENCH=OFF)
case "$what" in
  run) ;;
  test) packages+=("${test_packages[@]}"); cmake_options=(-DBUILD_TESTING=ON -DKELVARIN_BENCH=ON -DKELVARIN_WERROR=ON) ;;
  # The package is built with warnings as errors, like the tests.
  package) packages+=("${package_packages[@]}"); cmake_options+=(-DKELVARIN_WERROR=ON) ;;
  *) echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac

# Each command keeps a build folder of its own, so neither changes the other's
# options: the program alone in build-run/, everything with warnings as
# errors in build/ (where the README's quick loop works), the package in
# build-release/.
case "$what" in
  run) default_build=build-run ;;
  test) default_build=build ;;
  package) default_build=build-release ;;
esac
build_dir="${KELVARIN_BUILD_DIR:-$here/$default_build}"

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
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${KELVARIN_BUILD_TYPE:-RelWithDebInfo}" \
  "${cmake_options[@]}" ${KELVARIN_CMAKE_OPTIONS:-}
if [ "$what" = run ]; then
  cmake --build "$build_dir" --parallel "$(nproc)" --target kelvarin
else
  cmake --build "$build_dir" --parallel "$(nproc)"
fi
