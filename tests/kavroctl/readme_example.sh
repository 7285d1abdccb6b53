#!/usr/bin/env bash
# Runs the kavroctl example of README.md exactly as written (the lines between its
# "readme-example:kavroctl" markers), as a newcomer would from the top of a fresh clone: in a
# tree whose every top-level entry is the project's and whose build-run/ is this build, with a fresh home
# (~/.kavro does not exist yet). scripts/run uses the build as it is (KAVRO_RUN_NO_BUILD=1) and
# starts the simulator on a free port (KAVRO_RUN_PORT=0).
#
#   readme_example.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src="$1" build="$2"
tmp="$(mktemp -d /tmp/kavro-readme-XXXXXX)"
export HOME="$tmp/home" KAVRO_RUN_NO_BUILD=1 KAVRO_RUN_PORT=0 LC_ALL=C.UTF-8
unset KAVRO_HOME KAVRO_RUN_BUILD
mkdir -p "$HOME" "$tmp/tree"
for entry in "$src"/* "$src"/.[!.]*; do
  base="$(basename "$entry")"
  [[ -e "$entry" && $base != build* && $base != .git ]] || continue
  ln -s "$entry" "$tmp/tree/$base"
done
ln -s "$build" "$tmp/tree/build-run"
cleanup() {
  # Whatever happened, the simulator the example started does not outlive the test.
  (cd "$tmp/tree" && scripts/run --sim-stop >/dev/null 2>&1)
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- output" >&2; cat "$tmp/out.txt" >&2; exit 1; }

awk '/<!-- readme-example:kavroctl begin -->/ { on = 1; next }
     /<!-- readme-example:kavroctl end -->/ { on = 0 }
     on && !/^```/' "$src/README.md" >"$tmp/example.sh"
[[ $(grep -c . "$tmp/example.sh") -ge 5 ]] || fail "README.md has no kavroctl example between its markers"
echo "--- the example"
cat "$tmp/example.sh"

(cd "$tmp/tree" && timeout -k 5 120 bash -euo pipefail "$tmp/example.sh") >"$tmp/out.txt" 2>&1
status=$?
[[ $status -eq 0 ]] || fail "the example ended with status $status"
# Login, the reserved calls and logout each succeeded, and the list came back.
[[ $(grep -c $'^result\t0000$' "$tmp/out.txt") -eq 3 ]] || fail "not three results 0000"
grep -q $'^row\t' "$tmp/out.txt" || fail "the reserved calls list has no row"
grep -q 'demo0101' "$tmp/out.txt" && fail "the password was printed"
token="$(cat "$HOME/.kavro/agent01.token")"
[[ ${#token} -ge 16 ]] || fail "no session token was saved"
grep -qF -- "$token" "$tmp/out.txt" && fail "the session token was printed"
[[ $(stat -c %a "$HOME/.kavro/agent01.token") == 600 ]] || fail "the token file is not private"
[[ ! -e "$HOME/.kavro/run/kavro-sim.pid" ]] || fail "scripts/run --sim-stop left the pid file"
pgrep -f "$HOME/.kavro/run/kavro-sim.journal" >/dev/null && fail "the simulator is still running"
pgrep -f "$HOME/.kavro/" >/dev/null && fail "a server of scripts/run --sim-start is still running"
echo "--- its output"
cat "$tmp/out.txt"
echo "PASS: the README's kavroctl example"
