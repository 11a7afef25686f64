#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary folder, validates its
# desktop entry and AppStream metadata, and starts the packaged program from
# another folder to see it present the first word of the packaged list.
# Usage: test_package.sh BUILD_DIR PROBE_LIBRARY
set -euo pipefail
build_dir=$1
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/kelvarin_*.deb)
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -f "$deb" Depends
dpkg-deb -x "$deb" "$work/root"

app_id=io.github.kelvarin.Kelvarin
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"
# "Open with Kelvarin" from a file manager: the entry passes one file, still
# starting in the home directory, and declares the list types it opens.
grep -qxF 'Exec=sh -c "cd && exec kelvarin -- \\"\\$@\\"" kelvarin %f' "$work/root/usr/share/applications/$app_id.desktop" ||
  { echo "the desktop entry does not pass the file"; exit 1; }
grep -qxF 'MimeType=text/csv;text/tab-separated-values;application/json;' "$work/root/usr/share/applications/$app_id.desktop" ||
  { echo "the desktop entry does not declare the list types"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libcsv3' || { echo "the package does not depend on libcsv3"; exit 1; }
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml"
test -f "$work/root/usr/share/icons/hicolor/scalable/apps/$app_id.svg"

# The first headword of the packaged list.
first_word=$(grep -m1 '"word"' "$work/root/usr/share/kelvarin/premium_words.json" | sed 's/.*"word": *"\([^"]*\)".*/\1/')
mkdir "$work/home"
cd "$work/home"
status=0
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy KELVARIN_PROBE_OUT="$work/question.txt" LD_PRELOAD="$probe" \
  timeout 60 "$work/root/usr/bin/kelvarin" 2> "$work/stderr.log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the packaged program ended with status $status"; cat "$work/stderr.log"; exit 1
fi
question=$(cat "$work/question.txt")
echo "presented: $question"
case "$question" in
  "Q1: $first_word（登録番号#1）") ;;
  *) echo "expected Q1: $first_word（登録番号#1）"; exit 1 ;;
esac
# The learner's data lands in the working directory, never in the package.
test -d "$work/home/Kelvarin"
test ! -e "$work/root/usr/share/kelvarin/Kelvarin"
if grep -q '^ERROR:root:' "$work/stderr.log"; then cat "$work/stderr.log"; exit 1; fi
echo "1 passed, 0 failed"
