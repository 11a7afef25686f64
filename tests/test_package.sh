#!/usr/bin/env bash
# Builds the Debian package and holds it to Debian's own checks (lintian, no
# tag at all; the desktop entry; the AppStream metadata), unpacks it into a
# temporary folder, reads its manual pages with man as installed, and starts
# the packaged program from another folder to see it present the first word
# of the packaged list.
# Usage: test_package.sh BUILD_DIR PROBE_LIBRARY
set -euo pipefail
build_dir=$1
probe=$2
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/kelvarin_*.deb)
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
twice=$(tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//' | sort | uniq -d)
[ -z "$twice" ] || { echo "named more than once in Depends: $twice"; exit 1; }
# The two modules are private: nothing in the package runs ldconfig for them,
# nor anything else at install.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|postrm|preinst|prerm|triggers' &&
  { echo "the package has maintainer scripts"; exit 1; }
dpkg-deb -x "$deb" "$work/root"

# lintian at its most thorough (experimental and pedantic tags, explained).
# Every tag fails the test: it is mended, or overridden in the package with
# its reason, in which case lintian shows it as O: and it passes.
lintian -EviIL +pedantic "$deb" 2>&1 | grep -v '^running with root privileges is not recommended!$' > "$work/lintian.log" || true
cat "$work/lintian.log"
if grep -qE '^[EWIPX]: ' "$work/lintian.log"; then echo "lintian tags the package"; exit 1; fi
grep -q '^O: ' "$work/lintian.log" && echo "(lintian's overridden tags above)"
echo "lintian: no tag"

app_id=io.github.kelvarin.Kelvarin
# desktop-file-validate prints its warnings but fails only on errors.
desktop-file-validate --warn-kde "$work/root/usr/share/applications/$app_id.desktop" > "$work/desktop.log" 2>&1 ||
  { cat "$work/desktop.log"; exit 1; }
[ ! -s "$work/desktop.log" ] || { cat "$work/desktop.log"; echo "desktop-file-validate warns"; exit 1; }
echo "desktop-file-validate --warn-kde: no message"
# "Open with Kelvarin" from a file manager: the entry passes one file, still
# starting in the home directory, and declares the list types it opens.
grep -qxF 'Exec=sh -c "cd && exec kelvarin -- \\"\\$@\\"" kelvarin %f' "$work/root/usr/share/applications/$app_id.desktop" ||
  { echo "the desktop entry does not pass the file"; exit 1; }
grep -qxF 'MimeType=text/csv;text/tab-separated-values;application/json;' "$work/root/usr/share/applications/$app_id.desktop" ||
  { echo "the desktop entry does not declare the list types"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libcsv3' || { echo "the package does not depend on libcsv3"; exit 1; }
# AppStream, pedantic: the one note left is the upper-case letter of the id,
# which is kept: the id names the desktop file too, and menus, docks and
# upgrades know the program by it.
appstreamcli validate --pedantic --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" > "$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; exit 1; }
cat "$work/appstream.log"
if grep -E '^[EWIP]: ' "$work/appstream.log" | grep -vxE "P: ${app_id//./\\.}:[0-9]+: cid-contains-uppercase-letter ${app_id//./\\.}"; then
  echo "appstreamcli has more to say than the upper-case id"; exit 1
fi

# The copyright file states LICENSE's licence, word for word.
copyright="$work/root/usr/share/doc/kelvarin/copyright"
awk '/^License: Expat$/ { text = ""; in_text = 1; next } in_text { text = text $0 "\n" } END { printf "%s", text }' "$copyright" |
  sed 's/^ //; s/^\.$//' > "$work/licence.txt"
sed -n '/^Permission/,$p' "$source_dir/LICENSE" | diff - "$work/licence.txt" ||
  { echo "the copyright file's licence is not LICENSE's"; exit 1; }
grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" "$copyright" ||
  { echo "the copyright file does not name LICENSE's holder"; exit 1; }

# man finds each page where the package puts it (English by default,
# Japanese for a Japanese reader) and reads it without a word from groff.
man_dir="$work/root/usr/share/man"
for page in "en $man_dir/man1/kelvarin.1.gz EXIT STATUS" "ja $man_dir/ja/man1/kelvarin.1.gz 終了ステータス"; do
  read -r lang path heading <<< "$page"
  found=$(MANPATH="$man_dir" LC_ALL=C.UTF-8 man -L "$lang" -w kelvarin)
  [ "$found" = "$path" ] || { echo "man -L $lang finds $found, not $path"; exit 1; }
  MANPATH="$man_dir" LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -L "$lang" kelvarin > "$work/man.txt" 2> "$work/man.log"
  [ ! -s "$work/man.log" ] || { cat "$work/man.log"; echo "groff warns about the $lang page"; exit 1; }
  for text in "$heading" "--due" "--help" "Kelvarin/quiz_results.json" "Kelvarin/progress.json"; do
    grep -qF -- "$text" "$work/man.txt" || { echo "the $lang page does not show $text"; exit 1; }
  done
  echo "man -L $lang kelvarin: $(sed -n 4p "$work/man.txt" | sed 's/^ *//')"
done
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
