#!/usr/bin/env bash
# Runs one scenario through kavro-desk against a kavro-sim of its own, in a fresh KAVRO_HOME,
# and checks the exit status and what was printed.
#
#   run_scenario.sh --desk DESK --sim SIM --scenario FILE [--window] [--status N]
#                   [--stderr TEXT]... [--not-started] [--screenshot CHECKER PNG] [--no-sim]
#                   [--then FILE]
#
# --stderr TEXT     TEXT must appear in kavro-desk's stderr (repeatable)
# --not-started     nothing may have started: no start-up line, no data folder
# --screenshot      runs CHECKER on the screenshot PNG (relative to the output folder)
# --no-sim          no simulator (the script is to be refused before any exchange)
# --then FILE       afterwards a second scenario against the same simulator and home, which must
#                   pass (what the first run left behind on the server is met by the second)
# Every wait is bounded: the simulator must listen within 10 s, kavro-desk ends within 180 s.
set -uo pipefail
desk="" sim="" scenario="" window=0 want_status=0 not_started=0 use_sim=1
checker="" shot="" then=""
stderr_texts=()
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
    --then) then="$2"; shift 2 ;;
    *) echo "run_scenario.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

tmp="$(mktemp -d /tmp/kavro-desk-test-XXXXXX)"
sim_pid=""
cleanup() {
  if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; fi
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

port=7108
if [[ $use_sim -eq 1 ]]; then
  # The simulator writes the demo key into KAVRO_HOME on its first start.
  "$sim" --listen 127.0.0.1 --port 0 >"$tmp/sim.out" 2>"$tmp/sim.err" &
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
if [[ $window -eq 1 ]]; then
  cmd=(xvfb-run -a -s "-screen 0 1280x1024x24" "${cmd[@]}" --window --window-size 360x640)
else
  cmd+=(--headless)
fi
timeout -k 5 180 "${cmd[@]}" >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?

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
if [[ $not_started -eq 1 ]]; then
  grep -q '^kavro-desk: server' "$tmp/out.txt" && fail "the console started"
  [[ ! -e "$KAVRO_HOME/desk" ]] || fail "the host created its data folder"
fi
for dir in "$KAVRO_HOME/desk" "$tmp/out"; do
  [[ -e "$dir" ]] || continue
  open="$(find "$dir" \( -type d ! -perm 0700 \) -o \( ! -type d ! -perm 0600 \) -printf '%m %p\n')"
  [[ -z "$open" ]] || fail "not private to the owner:"$'\n'"$open"
done
if [[ -n "$checker" ]]; then
  "$checker" "$tmp/out/$shot" || fail "screenshot check of $shot"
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
cat "$tmp/out.txt"
echo "PASS: $(basename "$scenario") (exit status $status)${then:+, then $(basename "$then")}"
