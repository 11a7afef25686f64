#!/usr/bin/env bash
# Runs rows of a test as an unprivileged user, for the checks that file and
# folder permissions bind: root passes every permission check, so those rows
# skip themselves under root, and CI runs as root.
# Usage: run_unprivileged.sh USER TEST_BINARY FUNCTION[:ROW]...
# Exits 77 (skipped) when not running as root or when USER does not exist,
# unless KELVARIN_REQUIRE_UNPRIVILEGED=1 (the test command sets it as root),
# which makes that a failure. Fails when a requested row is skipped or does
# not pass, so the run cannot pass without having checked anything.
set -euo pipefail
user=$1 binary=$2
shift 2
(($# > 0)) || { echo "no test functions given" >&2; exit 2; }

cannot_run() {
  if [ "${KELVARIN_REQUIRE_UNPRIVILEGED:-0}" = 1 ]; then
    echo "FAIL: $1" >&2
    exit 1
  fi
  echo "skipped: $1"
  exit 77
}
[ "$(id -u)" -eq 0 ] || cannot_run "switching to user $user needs root"
uid=$(id -u "$user" 2>/dev/null) || cannot_run "no user $user (scripts/test.sh creates it)"
gid=$(id -g "$user")
[ "$uid" -ne 0 ] || cannot_run "user $user is root"

# A folder of the user's own for the binary, the working directory and the
# temporary files: the build tree may sit under a folder the user cannot
# enter (/root), and the tests' temporary folders must be the user's.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install -m 0755 "$binary" "$work/test"
chown "$uid:$gid" "$work"
chmod 0700 "$work"

out="$work/output.txt"
status=0
(
  cd "$work"
  exec setpriv --reuid="$uid" --regid="$gid" --init-groups -- env HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work" \
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
    LC_ALL="${LC_ALL:-C.UTF-8}" "$work/test" "$@"
) > "$out" 2>&1 || status=$?
cat "$out"

if grep -q '^SKIP' "$out"; then
  echo "FAIL: a row was skipped as user $user" >&2
  exit 1
fi
for wanted in "$@"; do
  # QtTest reports "function:row" as "Class::function(row)".
  if [[ $wanted == *:* ]]; then line="::${wanted%%:*}(${wanted#*:})"; else line="::$wanted()"; fi
  if ! grep -qF -- "$line" <(grep '^PASS' "$out"); then
    echo "FAIL: no pass reported for $wanted" >&2
    exit 1
  fi
done
exit "$status"
