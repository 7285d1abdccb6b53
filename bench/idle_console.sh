#!/usr/bin/env bash
# The logged-in console at rest: CPU share of one core and wake-ups per second of a running
# kavro-desk (headless, with its JVM host) sitting at the lobby, from /proc over 10 seconds
# (utime + stime of the process; voluntary + non-voluntary context switches summed over its
# threads). Measured twice in the same run: the idle-aware frame loop (the default) and the
# plain fixed 60 Hz loop (KAVRO_FRAME_LOOP=fixed) as the peer. Goals: at most 1 % of a core and
# at most 50 wake-ups per second.
#
#   bench/idle_console.sh [BUILD_DIR]      (default: build; needs kavro-sim and kavro-desk)
#   KAVRO_IDLE_SECONDS=N                   measure N seconds instead of 10 (1 to 50)
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
seconds="${KAVRO_IDLE_SECONDS:-10}"
[[ "$seconds" =~ ^[0-9]+$ ]] && ((seconds >= 1 && seconds <= 50)) ||
  { echo "bench/idle_console.sh: KAVRO_IDLE_SECONDS must be 1 to 50" >&2; exit 2; }
sim="$build/tools/kavro-sim/kavro-sim"
desk="$build/desktop/kavro-desk"
for b in "$sim" "$desk"; do
  [[ -x "$b" ]] || { echo "missing $b: build the project first" >&2; exit 1; }
done
tmp="$(mktemp -d)"
desk_pid=""
cleanup() {
  [[ -n "$desk_pid" ]] && kill "$desk_pid" 2>/dev/null && wait "$desk_pid" 2>/dev/null || true
  for home in "$tmp"/home-*/; do [[ -d "$home" ]] && stop_sim "${home%/}"; done
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# Log in, wait for the statistics, then rest at the lobby (a script's sleep lasts at most 60 s).
cat >"$tmp/rest.scn" <<'EOF'
wait screen Login 20s
type Login/#50 agent01
type Login/#51 svc01
type Login/#52 김상담
type Login/#53 demo0101
tap Login/#100
wait screen Lobby 20s
wait text "42" 20s
echo == at rest
sleep 60s
quit
EOF

# The servers of scripts/run --sim-start (the simulator on a free port, the SFTP server, the
# update server whose version list lets the start-up check pass) in a home of each measurement's
# own (HOME): the console takes what it needs from the client.conf written there. Each
# measurement has its own home, since one may still be stopping its servers when the next starts.
start_sim() {
  KAVRO_HOME="$1" KAVRO_RUN_NO_BUILD=1 KAVRO_RUN_BUILD="$build" KAVRO_RUN_PORT=0 \
    "$root/scripts/run" --sim-start >"$1.sim.out" 2>&1 || { cat "$1.sim.out" >&2; exit 1; }
}
stop_sim() {
  KAVRO_HOME="$1" "$root/scripts/run" --sim-stop >/dev/null 2>&1 || true
}

# Prints "cpu_percent wakeups_per_second" of the console at rest in the given loop mode.
measure() {
  local mode="$1" out="$tmp/desk-$1.out" home="$tmp/home-$1"
  mkdir -p "$home"
  start_sim "$home"  # fresh servers: the session of the previous run is still open on the last
  KAVRO_HOME="$home" KAVRO_FRAME_LOOP="$mode" "$desk" --config "$home/run/client.conf" \
    --headless --control-port -1 \
    --scenario "$tmp/rest.scn" >"$out" 2>"$tmp/desk-$mode.err" &
  desk_pid=$!
  for _ in $(seq 600); do
    grep -q '^== at rest' "$out" 2>/dev/null && break
    kill -0 "$desk_pid" 2>/dev/null || { cat "$out" "$tmp/desk-$mode.err" >&2; exit 1; }
    sleep 0.1
  done
  grep -q '^== at rest' "$out" || { echo "kavro-desk did not reach the lobby" >&2; cat "$out" >&2; exit 1; }
  sleep 1  # let the log-in's follow-up work settle
  /usr/bin/python3 - "$desk_pid" "$seconds" <<'PY'
import os, sys, time
pid, seconds = int(sys.argv[1]), float(sys.argv[2])
tick = os.sysconf("SC_CLK_TCK")
def cpu():
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime, stime of the whole process
def switches():
    per = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            text = open("/proc/%d/task/%s/status" % (pid, tid)).read()
            name = open("/proc/%d/task/%s/comm" % (pid, tid)).read().strip()
        except OSError:
            continue  # the thread ended meanwhile
        n = sum(int(l.split()[1]) for l in text.splitlines()
                if l.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        per[tid] = (name, n)
    return per
c0, s0, t0 = cpu(), switches(), time.monotonic()
time.sleep(seconds)
c1, s1, t1 = cpu(), switches(), time.monotonic()
elapsed = t1 - t0
woke = {tid: (s1[tid][0], s1[tid][1] - s0.get(tid, (None, 0))[1]) for tid in s1}
total = sum(n for _, n in woke.values())
top = sorted(woke.values(), key=lambda x: -x[1])[:4]
print("%.3f %.1f %s" % (100.0 * (c1 - c0) / elapsed, total / elapsed,
                         ",".join("%s:%.0f" % (name, n / elapsed) for name, n in top)))
PY
  kill "$desk_pid" 2>/dev/null || true
  wait "$desk_pid" 2>/dev/null || true
  desk_pid=""
  stop_sim "$home"
}

read -r idle_cpu idle_wake idle_top < <(measure idle)
read -r fixed_cpu fixed_wake fixed_top < <(measure fixed)

printf 'idle console at the lobby, %s s, kavro-desk headless with its JVM host:\n' "$seconds"
printf '  idle-aware loop   %6.2f %% of a core  %7.1f wake-ups/s   (busiest threads/s: %s)\n' \
  "$idle_cpu" "$idle_wake" "$idle_top"
printf '  fixed 60 Hz loop  %6.2f %% of a core  %7.1f wake-ups/s   (busiest threads/s: %s)\n' \
  "$fixed_cpu" "$fixed_wake" "$fixed_top"
/usr/bin/python3 - "$idle_cpu" "$idle_wake" "$fixed_cpu" "$fixed_wake" <<'PY'
import sys
ic, iw, fc, fw = map(float, sys.argv[1:])
print("ratio  CPU idle-aware / fixed           %8.3f (goal: at most 1 %% of a core: %s)"
      % (ic / fc if fc > 0 else 0.0, "met" if ic <= 1.0 else "NOT met"))
print("ratio  wake-ups idle-aware / fixed      %8.3f (goal: at most 50/s: %s)"
      % (iw / fw if fw > 0 else 0.0, "met" if iw <= 50.0 else "NOT met"))
PY
