#!/usr/bin/env bash
# Runs one scenario through kavro-desk against a kavro-sim of its own, in a fresh KAVRO_HOME,
# and checks the exit status and what was printed.
#
#   run_scenario.sh --desk DESK --sim SIM --scenario FILE [--window] [--status N]
#                   [--stderr TEXT]... [--not-started] [--screenshot CHECKER PNG] [--no-sim]
#                   [--update-server SERVER [--versions TEXT] [--package]] [--journal TEXT]...
#                   [--restart FIRST] [--then FILE] [--stay-then-term]
#
# --stderr TEXT     TEXT must appear in kavro-desk's stderr (repeatable)
# --not-started     nothing may have started: no start-up line, no data folder
# --screenshot      runs CHECKER on the screenshot PNG (relative to the output folder)
# --no-sim          no simulator (the script is to be refused before any exchange)
# --update-server   serves the version list (TEXT, default the desk's own version "3.1.0") for
#                   the start-up version check; --package also serves a package to download
# --journal TEXT    TEXT must appear in the desktop host's journal (repeatable)
# --restart FIRST   FIRST runs (and must pass) before the checked scenario, in the same KAVRO_HOME:
#                   the checked one meets the console restarted on FIRST's settings and data
#                   (without --server: it keeps the address it stored)
# --stay-then-term  the console stays after its scenario (--stay); once it has said so and had a
#                   second to fall asleep, SIGTERM must end it within 5 s (its loop may sleep for
#                   10 s: the signal has to wake it), with status 143
# --then FILE       afterwards a second scenario against the same simulator and home, which must
#                   pass (what the first run left behind on the server is met by the second)
# --sim-data FILE   the simulator's data file (default: its bundled seed)
# --sim-set K=V     with --sim-data: the data file's "K = ..." line set to V (repeatable)
# --record-files N  the phone's record-text folder must hold N record information files, each
#                   named YYYYMMDD_HHMMSS__YYYYMMDD_HHMMSS.txt and holding one line of at
#                   least 8 "__"-joined items, item 4 OUT or IN
# --sftp N         the embedded SFTP server (tools/sftp-server) receives the recordings: the
#                   simulator's login reply points at it, the console's secrets file holds its
#                   account and host key, and afterwards its folder must hold N recordings with
#                   their metadata files
# Every wait is bounded: the simulator must listen within 10 s, kavro-desk ends within 180 s.
set -uo pipefail
desk="" sim="" scenario="" window=0 want_status=0 not_started=0 use_sim=1
checker="" shot="" update_server="" versions="3.1.0" package=0 then="" first=""
sim_data="" record_files="" sftp_uploads="" stay_then_term=0
journal_texts=()
stderr_texts=()
sim_sets=()
sftp_sets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --desk) desk="$2"; shift 2 ;;
    --sim) sim="$2"; shift 2 ;;
    --scenario) scenario="$2"; shift 2 ;;
    --window) window=1; shift ;;
    --status) want_status="$2"; shift 2 ;;
    --stderr) stderr_texts+=("$2"); shift 2 ;;
    --not-started) not_started=1; shift ;;
    --screenshot) checker="$2"; shot="$3"; shift 3 ;;
    --no-sim) use_sim=0; shift ;;
    --sim-data) sim_data="$2"; shift 2 ;;
    --sim-set) sim_sets+=("$2"); shift 2 ;;
    --record-files) record_files="$2"; shift 2 ;;
    --sftp) sftp_uploads="$2"; shift 2 ;;
    --update-server) update_server="$2"; shift 2 ;;
    --versions) versions="$2"; shift 2 ;;
    --package) package=1; shift ;;
    --journal) journal_texts+=("$2"); shift 2 ;;
    --then) then="$2"; shift 2 ;;
    --restart) first="$2"; shift 2 ;;
    --stay-then-term) stay_then_term=1; want_status=143; shift ;;
    *) echo "run_scenario.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

tmp="$(mktemp -d /tmp/kavro-desk-test-XXXXXX)"
sim_pid="" update_pid="" sftp_pid=""
cleanup() {
  if [[ -n "$sftp_pid" ]]; then kill "$sftp_pid" 2>/dev/null; wait "$sftp_pid" 2>/dev/null; fi
  if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; fi
  if [[ -n "$update_pid" ]]; then kill "$update_pid" 2>/dev/null; wait "$update_pid" 2>/dev/null; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
export KAVRO_HOME="$tmp/home" LC_ALL=C.UTF-8
# A umask that lets every local user read new files: what kavro-desk writes (data folder,
# settings, logs, journal, recordings, screenshots) must be the owner's alone all the same.
umask 022
mkdir -p "$KAVRO_HOME"
fail() { echo "FAIL: $*" >&2; echo "--- stdout" >&2; cat "$tmp/out.txt" >&2 2>/dev/null
         echo "--- stderr" >&2; cat "$tmp/err.txt" >&2 2>/dev/null; exit 1; }

if [[ -n "$sftp_uploads" ]]; then
  here="$(cd "$(dirname "$0")" && pwd)"
  state="$tmp/sftp"
  mkdir -p "$state/root/upload"
  /usr/bin/python3 "$here/../../tools/sftp-server/kavro-sftpd.py" --state-dir "$state" \
    >"$tmp/sftpd.out" 2>"$tmp/sftpd.err" &
  sftp_pid=$!
  sline=""
  for _ in $(seq 100); do
    sline="$(grep -m1 '^kavro-sftpd listening ' "$tmp/sftpd.out" 2>/dev/null || true)"
    [[ -n "$sline" ]] && break
    kill -0 "$sftp_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n "$sline" ]] || { cat "$tmp/sftpd.err" >&2; echo "FAIL: kavro-sftpd did not start" >&2; exit 1; }
  sftp_user="$(sed -n 's/^user = //p' "$state/state")"
  [[ -n "$sim_data" ]] || sim_data="$here/../../tools/kavro-sim/data/default-seed.txt"
  sftp_sets=("sftp_address=127.0.0.1" "sftp_port=${sline##*:}" "sftp_directory=/upload/"
             "sftp_account=$sftp_user")
  printf 'sftp_user = %s\nsftp_password = %s\nsftp_host_fingerprint = %s\n' "$sftp_user" \
    "$(cat "$state/password")" "$(sed -n 's/^fingerprint = //p' "$state/state")" \
    >"$KAVRO_HOME/secrets.conf"
  chmod 600 "$KAVRO_HOME/secrets.conf"
fi

port=7108
if [[ $use_sim -eq 1 ]]; then
  # The simulator writes the demo key into KAVRO_HOME on its first start.
  sim_args=()
  if [[ -n "$sim_data" ]]; then
    cp "$sim_data" "$tmp/sim-data.txt"
    for kv in "${sim_sets[@]}" "${sftp_sets[@]}"; do
      sed -i "s|^${kv%%=*} = .*|${kv%%=*} = ${kv#*=}|" "$tmp/sim-data.txt"
    done
    sim_args=(--data "$tmp/sim-data.txt")
  fi
  "$sim" --listen 127.0.0.1 --port 0 "${sim_args[@]}" >"$tmp/sim.out" 2>"$tmp/sim.err" &
  sim_pid=$!
  line=""
  for _ in $(seq 100); do
    line="$(grep -m1 '^kavro-sim listening ' "$tmp/sim.out" 2>/dev/null || true)"
    [[ -n "$line" ]] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$tmp/sim.err" >&2; echo "FAIL: kavro-sim ended" >&2; exit 1; }
    sleep 0.1
  done
  [[ -n "$line" ]] || { echo "FAIL: kavro-sim did not start" >&2; exit 1; }
  port="${line##*:}"
fi

cmd=("$desk" --server 127.0.0.1 --port "$port" --scenario "$scenario" --output-dir "$tmp/out"
     --jvm-option -Xcheck:jni)
if [[ -n "$update_server" ]]; then
  mkdir -p "$tmp/update"
  printf '%s' "$versions" >"$tmp/update/version.htm"
  if [[ $package -eq 1 ]]; then
    head -c 262144 /dev/urandom >"$tmp/update/KAVRO_MOBILE_V3.1-release.apk"
  fi
  "$update_server" --folder "$tmp/update" --port-file "$tmp/update.port" >/dev/null 2>"$tmp/update.err" &
  update_pid=$!
  for _ in $(seq 100); do
    [[ -s "$tmp/update.port" ]] && break
    kill -0 "$update_pid" 2>/dev/null || { cat "$tmp/update.err" >&2; echo "FAIL: update server ended" >&2; exit 1; }
    sleep 0.1
  done
  [[ -s "$tmp/update.port" ]] || { echo "FAIL: update server did not start" >&2; exit 1; }
  update_base="http://127.0.0.1:$(cat "$tmp/update.port")"
  cmd+=(--set "update_version_url=$update_base/pdscrmv3/version.htm"
        --set "update_package_url=$update_base/crm/KAVRO_MOBILE_V3.1-release.apk")
fi
if [[ $window -eq 1 ]]; then
  cmd=(xvfb-run -a -s "-screen 0 1280x1024x24" "${cmd[@]}" --window --window-size 360x640)
else
  cmd+=(--headless)
fi
if [[ -n "$first" ]]; then
  first_cmd=()
  for ((i = 0; i < ${#cmd[@]}; i++)); do
    [[ ${cmd[$i]} == "$scenario" ]] && first_cmd+=("$first") || first_cmd+=("${cmd[$i]}")
  done
  timeout -k 5 180 "${first_cmd[@]}" >"$tmp/out.txt" 2>"$tmp/err.txt" ||
    { cat "$tmp/out.txt" "$tmp/err.txt" >&2; fail "the first scenario $(basename "$first") failed"; }
  cat "$tmp/out.txt"
  # The restarted console keeps the server address it stored (no --server this time).
  next=()
  for ((i = 0; i < ${#cmd[@]}; i++)); do
    case "${cmd[$i]}" in
      --server) i=$((i + 1)) ;;
      *) next+=("${cmd[$i]}") ;;
    esac
  done
  cmd=("${next[@]}")
fi
if [[ $stay_then_term -eq 1 ]]; then
  "${cmd[@]}" --stay >"$tmp/out.txt" 2>"$tmp/err.txt" &
  desk_pid=$!
  for _ in $(seq 1800); do
    grep -q '^kavro-desk: scenario finished' "$tmp/out.txt" 2>/dev/null && break
    kill -0 "$desk_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^kavro-desk: scenario finished' "$tmp/out.txt" ||
    { kill -KILL "$desk_pid" 2>/dev/null; wait "$desk_pid"; fail "the console did not stay after its scenario"; }
  sleep 1
  kill -TERM "$desk_pid"
  ended=0
  for _ in $(seq 50); do
    kill -0 "$desk_pid" 2>/dev/null || { ended=1; break; }
    sleep 0.1
  done
  [[ $ended -eq 1 ]] || { kill -KILL "$desk_pid" 2>/dev/null; wait "$desk_pid"; fail "SIGTERM did not end the console within 5 s"; }
  wait "$desk_pid"
  status=$?
else
  timeout -k 5 180 "${cmd[@]}" >"$tmp/out.txt" 2>"$tmp/err.txt"
  status=$?
fi

[[ $status -eq $want_status ]] || fail "exit status $status, expected $want_status"
for text in "${stderr_texts[@]}"; do
  grep -qF -- "$text" "$tmp/err.txt" || fail "stderr lacks: $text"
done
if grep -qE 'WARNING in native method|FATAL ERROR in native method' "$tmp/out.txt" "$tmp/err.txt"; then
  fail "the JVM reported JNI misuse"
fi
# The process ends with _Exit (the JVM's threads run to the end), which skips a sanitizer's
# report at exit: what it printed on the way counts.
if grep -qE 'WARNING: ThreadSanitizer|ERROR: AddressSanitizer|runtime error:' "$tmp/err.txt"; then
  fail "a sanitizer reported an error"
fi
for text in "${journal_texts[@]}"; do
  grep -qF -- "$text" "$KAVRO_HOME/desk/journal.txt" 2>/dev/null || fail "host journal lacks: $text"
done
if [[ $not_started -eq 1 ]]; then
  grep -q '^kavro-desk: server' "$tmp/out.txt" && fail "the console started"
  [[ ! -e "$KAVRO_HOME/desk" ]] || fail "the host created its data folder"
fi
# Every folder 0700 and every file 0600, but for the downloaded update package: it holds no data
# of the agent's, and on a phone the package installer, another user, must read it.
for dir in "$KAVRO_HOME/desk" "$tmp/out"; do
  [[ -e "$dir" ]] || continue
  open="$(find "$dir" \( -type d ! -perm 0700 \) -o \( ! -type d ! -perm 0600 \
    ! -path "$KAVRO_HOME/desk/Apk/*.apk" \) -printf '%m %p\n')"
  [[ -z "$open" ]] || fail "not private to the owner:"$'\n'"$open"
done
if [[ -n "$checker" ]]; then
  "$checker" "$tmp/out/$shot" || fail "screenshot check of $shot"
fi
if [[ -n "$record_files" ]]; then
  dir="$KAVRO_HOME/desk/RecordTxt"
  count=0
  for f in "$dir"/*; do
    [[ -e "$f" ]] || continue
    name="$(basename "$f")"
    [[ "$name" =~ ^[0-9]{8}_[0-9]{6}__[0-9]{8}_[0-9]{6}\.txt$ ]] || fail "record file name $name"
    [[ "$(wc -l <"$f")" -eq 0 ]] || fail "record file $name is not one line without a line end"
    content="$(cat "$f")"
    items="$(awk -F'__' '{print NF}' <<<"$content")"
    [[ $items -ge 8 ]] || fail "record file $name has $items items: $content"
    direction="$(awk -F'__' '{print $5}' <<<"$content")"
    [[ "$direction" == OUT || "$direction" == IN ]] || fail "record file $name: item 4 $direction"
    count=$((count + 1))
  done
  [[ $count -eq $record_files ]] || fail "$count record files in $dir, expected $record_files"
fi
if [[ -n "$then" ]]; then
  for i in "${!cmd[@]}"; do [[ ${cmd[$i]} == "$scenario" ]] && cmd[$i]="$then"; done
  timeout -k 5 180 "${cmd[@]}" >"$tmp/then.txt" 2>&1
  then_status=$?
  if [[ $then_status -ne 0 ]]; then
    cat "$tmp/then.txt" >&2
    fail "the following $(basename "$then") ended with status $then_status"
  fi
fi
if [[ -n "$sftp_uploads" ]]; then
  up="$tmp/sftp/root/upload"
  m4a="$(find "$up" -name '*.m4a' | wc -l)"
  meta="$(find "$up" -name '*.m4atxt' | wc -l)"
  [[ $m4a -eq $sftp_uploads && $meta -eq $sftp_uploads ]] ||
    fail "the SFTP server holds $m4a recordings and $meta metadata files, expected $sftp_uploads"
  [[ -z "$(ls -A "$KAVRO_HOME/desk/RecordTxt" 2>/dev/null)" ]] ||
    fail "record information files left after the upload: $(ls "$KAVRO_HOME/desk/RecordTxt")"
fi
cat "$tmp/out.txt"
echo "PASS: $(basename "$scenario") (exit status $status)${then:+, then $(basename "$then")}"
