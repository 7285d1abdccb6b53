#!/usr/bin/env bash
# Runs one command block of a README exactly as written (the lines between its
# "<!-- readme-example:NAME begin -->" and "... end -->" markers), as a newcomer would from the
# top of a fresh clone: in a tree whose every top-level entry is the project's own and whose
# build-run/ is this build, with a fresh home (~/.kavro does not exist yet). scripts/run uses the
# build as it is (KAVRO_RUN_NO_BUILD=1) and starts the simulator on a free port
# (KAVRO_RUN_PORT=0). What the example must have done is checked per NAME:
#
#   kavroctl  README.md: a whole session of kavroctl against the servers: login, a list, logout,
#             without a password or the session token in its output
#   scenario  README.md: the servers, a scenario through kavro-desk against them, the servers
#             stopped
#   desk      desktop/runner/README.md: the same with the demo scenario, whose call's recording
#             reaches the SFTP server
#   headless  README.md: scripts/run --headless, the demo whose last lines list the recording of
#             its call on the SFTP server, everything it started stopped at its end
#   host      desktop/README.md: the Java host on its own, which runs until the control command
#             "shutdown" (sent here once it has printed its control port)
#
#   readme_example.sh SOURCE_DIR BUILD_DIR README NAME
set -uo pipefail
src="$1" build="$2" readme="$3" name="$4"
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
example_pid=""
cleanup() {
  [[ -n "$example_pid" ]] && kill -- -"$example_pid" 2>/dev/null
  # Whatever happened, the servers the example started do not outlive the test.
  (cd "$tmp/tree" && scripts/run --sim-stop >/dev/null 2>&1)
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- output" >&2; cat "$tmp/out.txt" >&2; exit 1; }

awk -v begin="<!-- readme-example:$name begin -->" -v end="<!-- readme-example:$name end -->" '
  $0 == begin { on = 1; next }
  $0 == end { on = 0 }
  on && !/^```/' "$src/$readme" >"$tmp/example.sh"
[[ $(grep -c . "$tmp/example.sh") -ge 1 ]] || fail "$readme has no example '$name' between its markers"
echo "--- the example ($readme, $name)"
cat "$tmp/example.sh"
: >"$tmp/out.txt"

# Every folder of the console's data folder 0700 and every file 0600, but for the downloaded
# update package (read by the installer, another user, on a phone).
data_private() {
  local open
  open="$(find "$HOME/.kavro/desk" \( -type d ! -perm 0700 \) -o \( ! -type d ! -perm 0600 \
    ! -path "$HOME/.kavro/desk/Apk/*.apk" \) -printf '%m %p\n' 2>/dev/null)"
  [[ -d "$HOME/.kavro/desk" ]] || fail "no data folder $HOME/.kavro/desk"
  [[ -z "$open" ]] || fail "not private to the owner:"$'\n'"$open"
}

# The servers of --sim-start are gone after --sim-stop: no pid file, no process of this home.
servers_stopped() {
  local f
  for f in kavro-sim kavro-sftpd kavro-update-server; do
    [[ ! -e "$HOME/.kavro/run/$f.pid" ]] || fail "scripts/run --sim-stop left $f.pid"
  done
  pgrep -f "$HOME/.kavro/" >/dev/null && fail "a server of the example is still running"
  return 0
}

case "$name" in
  kavroctl)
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
    servers_stopped
    ;;
  scenario|desk)
    (cd "$tmp/tree" && timeout -k 5 170 bash -euo pipefail "$tmp/example.sh") >"$tmp/out.txt" 2>&1
    status=$?
    [[ $status -eq 0 ]] || fail "the example ended with status $status"
    # The start-up version check passed: the login screen was not covered by its refusal.
    grep -q '버전체크 실패' "$tmp/out.txt" && fail "the start-up version check failed"
    grep -q '^scripts/run: clients: .*client.conf' "$tmp/out.txt" || fail "no client.conf announced"
    servers_stopped
    if [[ $name == desk ]]; then
      grep -q '^== demo finished' "$tmp/out.txt" || fail "the demo did not finish"
      data_private
      up="$HOME/.kavro/sftp/root/upload"
      m4a=$(find "$up" -name '*.m4a' | wc -l)
      meta=$(find "$up" -name '*.m4atxt' | wc -l)
      [[ $m4a -eq 1 && $meta -eq 1 ]] ||
        fail "the SFTP server holds $m4a recordings and $meta metadata files, expected 1 and 1"
    fi
    ;;
  headless)
    (cd "$tmp/tree" && timeout -k 5 170 bash -euo pipefail "$tmp/example.sh") >"$tmp/out.txt" 2>&1
    status=$?
    [[ $status -eq 0 ]] || fail "the example ended with status $status"
    grep -q '^== demo finished' "$tmp/out.txt" || fail "the demo did not finish"
    up="$HOME/.kavro/sftp/root/upload"
    # The last lines: the heading, then each file of this run on the server with its size.
    tail -n 3 "$tmp/out.txt" | head -n 1 |
      grep -qxF "scripts/run: the recordings of this run on the SFTP server ($up):" ||
      fail "the demo's last lines do not list the SFTP server's files"
    listed=0
    while read -r _ file size rest; do
      [[ -f "$up/$file" ]] || fail "listed $file is not on the SFTP server"
      [[ "$size" == "($(stat -c %s "$up/$file")" && "$rest" == "bytes)" ]] ||
        fail "listed $file with a size that is not its own"
      listed=$((listed + 1))
    done < <(tail -n 2 "$tmp/out.txt")
    [[ $listed -eq 2 ]] || fail "not two files listed"
    tail -n 2 "$tmp/out.txt" | grep -q '\.m4a (' || fail "no recording listed"
    tail -n 2 "$tmp/out.txt" | grep -q '\.m4atxt (' || fail "no metadata file listed"
    pgrep -f "$HOME/.kavro/" >/dev/null && fail "a server of the demo is still running"
    data_private
    ;;
  host)
    # The host runs until "shutdown": started in a process group of its own, told to stop once
    # it names its control port, and it must then end by itself with status 0.
    (cd "$tmp/tree" && exec setsid bash -euo pipefail "$tmp/example.sh") >"$tmp/out.txt" 2>&1 &
    example_pid=$!
    port=""
    for _ in $(seq 300); do
      port="$(sed -n 's/^kavro-desk data .* control port \([0-9]*\) journal .*/\1/p' "$tmp/out.txt")"
      [[ -n "$port" ]] && break
      kill -0 "$example_pid" 2>/dev/null || break
      sleep 0.1
    done
    [[ -n "$port" ]] || fail "the host did not print its control port within 30 s"
    grep -q "^kavro-desk data $HOME/.kavro/host-data control port $port journal " "$tmp/out.txt" ||
      fail "the host does not use the data folder of the example"
    echo shutdown >"/dev/tcp/127.0.0.1/$port" || fail "the control port $port takes no command"
    timeout 20 tail --pid="$example_pid" -f /dev/null || fail "the host did not end after shutdown"
    wait "$example_pid"
    status=$?
    example_pid=""
    [[ $status -eq 0 ]] || fail "the example ended with status $status"
    [[ -f "$HOME/.kavro/host-data/journal.txt" ]] || fail "no journal in the data folder"
    ;;
  *)
    fail "unknown example '$name'"
    ;;
esac
echo "--- its output"
cat "$tmp/out.txt"
echo "PASS: the example '$name' of $readme"
