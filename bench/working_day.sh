#!/usr/bin/env bash
# The console over a working day: kavro-desk (headless, with its JVM host) against kavro-sim,
# its recordings going to the embedded SFTP server, runs N cycles of log in, open the lists,
# pick a customer, call them (answered, hung up, the result registered), log out; its resident memory (VmRSS) is read after the warm-up cycles and
# at the end, and the growth per cycle and over 1000 cycles is printed beside the goal (at most
# 1 MB over 1000 cycles). The peer is the same process after its warm-up: the figures are the
# growth from there, medians of the growth per cycle over equal stretches of the run.
#
#   bench/working_day.sh [BUILD_DIR] [CYCLES]   (default: build, 200 cycles; warm-up: a tenth
#                                                 of them, at least 10)
#   KAVRO_WORKING_DAY_CALL=0                    cycles without the customer and the call (log in,
#                                               the lists, log out)
#   KAVRO_WORKING_DAY_HEAPTRACK=FILE            run the console under heaptrack, output FILE
#   KAVRO_WORKING_DAY_DESK_ARGS="ARG ..."        further kavro-desk arguments (--jvm-option=-Xlog:gc...)
#   KAVRO_WORKING_DAY_SMAPS=DIR                 keep the console's /proc/PID/smaps after the
#                                               warm-up and at the end in DIR (where it grows),
#                                               and the malloc arenas' use at the end (gdb)
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cycles="${2:-200}"
[[ "$cycles" =~ ^[0-9]+$ ]] && ((cycles >= 20 && cycles <= 5000)) ||
  { echo "bench/working_day.sh: CYCLES must be 20 to 5000" >&2; exit 2; }
warmup=$((cycles / 10 > 10 ? cycles / 10 : 10))
sim="$build/tools/kavro-sim/kavro-sim"
desk="$build/desktop/kavro-desk"
update_server="$build/tools/kavro-update-server/kavro-update-server"
for b in "$sim" "$desk" "$update_server"; do
  [[ -x "$b" ]] || { echo "missing $b: build the project first" >&2; exit 1; }
done
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
export KAVRO_HOME="$tmp/home"
mkdir -p "$KAVRO_HOME" "$tmp/update"

# The embedded SFTP server receives the recordings, as in scripts/run: the simulator's login
# reply names it, the console's secrets file holds its account and host key.
state="$tmp/sftp"
mkdir -p "$state/root/upload"
/usr/bin/python3 "$root/tools/sftp-server/kavro-sftpd.py" --state-dir "$state" \
  >"$tmp/sftpd.out" 2>"$tmp/sftpd.err" &
pids+=($!)
sline=""
for _ in $(seq 100); do
  sline="$(grep -m1 '^kavro-sftpd listening ' "$tmp/sftpd.out" 2>/dev/null || true)"
  [[ -n "$sline" ]] && break
  sleep 0.1
done
[[ -n "$sline" ]] || { echo "kavro-sftpd did not start" >&2; cat "$tmp/sftpd.err" >&2; exit 1; }
sftp_user="$(sed -n 's/^user = //p' "$state/state")"
sed -e "s|^sftp_address = .*|sftp_address = 127.0.0.1|" -e "s|^sftp_port = .*|sftp_port = ${sline##*:}|" \
    -e "s|^sftp_directory = .*|sftp_directory = /upload/|" -e "s|^sftp_account = .*|sftp_account = $sftp_user|" \
    "$root/tools/kavro-sim/data/default-seed.txt" >"$tmp/sim-data.txt"
(umask 077
 printf 'sftp_user = %s\nsftp_password = %s\nsftp_host_fingerprint = %s\n' "$sftp_user" \
   "$(cat "$state/password")" "$(sed -n 's/^fingerprint = //p' "$state/state")" >"$KAVRO_HOME/secrets.conf")

"$sim" --listen 127.0.0.1 --port 0 --data "$tmp/sim-data.txt" >"$tmp/sim.out" 2>"$tmp/sim.err" &
pids+=($!)
for _ in $(seq 100); do grep -q '^kavro-sim listening ' "$tmp/sim.out" && break; sleep 0.1; done
port="$(sed -n 's/^kavro-sim listening .*:\([0-9]*\)$/\1/p' "$tmp/sim.out" | head -1)"
[[ -n "$port" ]] || { echo "kavro-sim did not start" >&2; cat "$tmp/sim.err" >&2; exit 1; }
printf '3.1.0' >"$tmp/update/version.htm"
"$update_server" --folder "$tmp/update" --port-file "$tmp/update.port" >/dev/null 2>"$tmp/update.err" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$tmp/update.port" ]] && break; sleep 0.1; done
[[ -s "$tmp/update.port" ]] || { echo "kavro-update-server did not start" >&2; exit 1; }
update_base="http://127.0.0.1:$(cat "$tmp/update.port")"

# One cycle of the agent's day; the scenario is the cycle written out CYCLES times.
cycle() {
  cat <<EOF
echo == cycle $1
type Login/#50 agent01
type Login/#51 svc01
type Login/#52 김상담
type Login/#53 demo0101
tap Login/#100
wait screen Lobby 15s
host status
wait reply "registered=on" 10s
tap LobbyScene/SidePanel/#1106
wait text "권예준" 10s
tap LobbyScene/SidePanel/#1107
wait visible ListData/#4100 10s
tap LobbyScene/SidePanel/#1105
$(if (($1 == 1)); then
  # The first time the title is chosen; the console keeps it for the later sessions.
  printf '%s\n' 'wait visible SelectPreviewData/#3100 10s' 'tap-text "카드 혜택 안내"'
fi)
wait text "이지민" 10s
EOF
  if [[ ${KAVRO_WORKING_DAY_CALL:-1} != 0 ]]; then
    cat <<EOF
tap-text "이지민"
wait hidden ListData 5s
tap #1101
wait text "끊기" 5s
host status
wait reply "state=TALKING_OUT" 10s
tap #1101
wait text "대기중" 10s
host status
wait reply "state=IDLE" 10s
tap #1104
wait text "등록되었습니다." 10s
tap MessageBox/#9100
wait hidden MessageBox 5s
EOF
  fi
  cat <<EOF
tap LobbyScene/SidePanel/#1110
wait screen ExitAndLogoutPopup 5s
tap ExitAndLogoutPopup/#8100
wait screen Login 15s
EOF
}
{
  echo "wait screen Login 20s"
  echo "host answer-delay 100"
  # The simulated phone has room: the machine's own free space (shared, filling) would put the
  # low-space warning over the screens the day waits for.
  echo "host disk-free 50"
  for ((i = 1; i <= cycles; i++)); do cycle "$i"; done
  echo "echo == day over"
} >"$tmp/day.scn"

cmd=("$desk" --server 127.0.0.1 --port "$port" --key-file "$KAVRO_HOME/demo/protocol.key"
     --data-dir "$tmp/data" --headless --scenario "$tmp/day.scn" --stay
     --set "update_version_url=$update_base/pdscrmv3/version.htm"
     --set "update_package_url=$update_base/crm/KAVRO_MOBILE_V3.1-release.apk")
# shellcheck disable=SC2206  # words on purpose
cmd+=(${KAVRO_WORKING_DAY_DESK_ARGS:-})
if [[ -n "${KAVRO_WORKING_DAY_HEAPTRACK:-}" ]]; then
  cmd=(heaptrack -o "$KAVRO_WORKING_DAY_HEAPTRACK" "${cmd[@]}")
fi
sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/desk.pid" "${cmd[@]}" >"$tmp/desk.out" 2>"$tmp/desk.err" &
runner=$!
for _ in $(seq 100); do [[ -s "$tmp/desk.pid" ]] && break; sleep 0.1; done
desk_pid="$(cat "$tmp/desk.pid")"
if [[ -n "${KAVRO_WORKING_DAY_HEAPTRACK:-}" ]]; then
  # heaptrack starts the console as its child: that process is the one measured and ended.
  for _ in $(seq 100); do
    child="$(ps -o pid= --ppid "$desk_pid" -o comm= | awk '$2 == "kavro-desk" {print $1}' | head -1 || true)"
    [[ -n "$child" ]] && break
    sleep 0.1
  done
  [[ -n "$child" ]] || { echo "bench/working_day.sh: heaptrack did not start the console" >&2; exit 1; }
  desk_pid="$child"
fi
pids+=("$desk_pid")

# Samples VmRSS (kB) at the start of every cycle until the day is over; bounded by a minute per
# cycle on average.
/usr/bin/python3 - "$desk_pid" "$tmp/desk.out" "$cycles" "$warmup" "${KAVRO_WORKING_DAY_SMAPS:-}" \
  "$root/bench" <<'PY'
import os, re, statistics, subprocess, sys, time
pid, out, cycles, warmup = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
smaps = sys.argv[5]
sys.path.insert(0, sys.argv[6])
import memory_split
snaps = {}
def snapshot(which, name):
    # Where the memory lies (after the RSS sample, so that gdb's pause is not in it).
    snaps[which] = memory_split.snapshot(pid)
    if smaps:
        with open(os.path.join(smaps, name), "w") as f:
            f.write(snaps[which]["smaps"])
deadline = time.monotonic() + 60 * cycles + 120
err = os.path.join(os.path.dirname(out), "desk.err")
seen = 0
rss = {}
def vmrss():
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0
while time.monotonic() < deadline:
    text = open(out, errors="replace").read()
    starts = [int(m) for m in re.findall(r"^== cycle (\d+)$", text, re.M)]
    now = max(starts) if starts else 0
    if now > seen:
        seen = now
        rss[now] = vmrss()  # at the start of cycle `now`: after now - 1 whole cycles
        if now == warmup + 1:
            snapshot("warm", "smaps.warm")
    if "== day over" in text:
        rss[cycles + 1] = vmrss()
        snapshot("end", "smaps.end")
        if smaps:
            # glibc's own account of every malloc arena, written by the console itself.
            subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex",
                            "call (int)malloc_info(0, (void*)fopen(\"%s\", \"w\"))"
                            % os.path.join(smaps, "malloc_info.xml"), "-ex", "call (int)fflush(0)"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        break
    errors = open(err, errors="replace").read()
    if "scenario failed" in errors:
        logs = os.path.join(os.path.dirname(out), "data", "Log")
        tail = ""
        for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
            tail = open(os.path.join(logs, name), errors="replace").read()[-3000:]
        sys.exit("bench/working_day.sh: the scenario failed:\n" + errors[-2000:] +
                 "\nthe console's log ends:\n" + tail)
    try:
        os.kill(pid, 0)
    except OSError:
        sys.exit("bench/working_day.sh: the console ended early:\n" + text[-2000:])
    time.sleep(0.05)
else:
    sys.exit("bench/working_day.sh: the day did not end in time")
start, end = warmup + 1, cycles + 1
if start not in rss:
    start = min(k for k in rss if k >= start)
growth_kb = rss[end] - rss[start]
done = end - start
# The growth per cycle over four equal stretches after the warm-up: its median is the figure
# least moved by one burst of allocation (a heap that grows its arena once, a JIT pass).
marks = sorted(k for k in rss if k >= start)
per = []
for q in range(4):
    a = marks[len(marks) * q // 4]
    b = marks[min(len(marks) - 1, len(marks) * (q + 1) // 4)]
    if b > a:
        per.append((rss[b] - rss[a]) / (b - a))
median_per = statistics.median(per) if per else growth_kb / max(1, done)
print("working day: %d cycles (log in, lists, a call with its result, log out), warm-up %d"
      % (cycles, warmup))
print("  (kavro-desk fixes glibc's mmap threshold at 128 KiB, desktop/runner/main.cpp: glibc would"
      " raise it after a start-up free and then keep megabytes freed in every arena)")
print("  VmRSS after the warm-up %8.1f MB, at the end %8.1f MB: %+.1f MB over %d cycles"
      % (rss[start] / 1024, rss[end] / 1024, growth_kb / 1024, done))
print("  growth per cycle: %.2f kB (median of four stretches), %.2f kB over the whole run"
      % (median_per, growth_kb / max(1, done)))
projected = median_per * 1000 / 1024
print("ratio  growth over 1000 cycles %8.3f MB (goal: at most 1 MB: %s)"
      % (projected, "met" if projected <= 1.0 else "NOT met"))
# Whose memory grew: the resident memory of each owner after the warm-up and at the end (see
# bench/memory_split.py), over the whole run.
warm, end = snaps.get("warm"), snaps.get("end")
if not warm or not end or warm["owners"] is None or end["owners"] is None:
    whys = [s["why"] for s in (warm, end) if s and s["why"]]
    print("  no split by owner: %s" % (whys[0] if whys else "no snapshot after the warm-up"))
    sys.exit(0)
print("  growth by owner from the warm-up to the end (kB a cycle over the whole run, MB over 1000"
      " cycles):")
for owner in memory_split.OWNERS:
    delta = end["owners"][owner] - warm["owners"][owner]
    print("    %-14s %8.1f MB -> %8.1f MB  %+8.2f kB  %+8.3f MB"
          % (owner, warm["owners"][owner] / 1024, end["owners"][owner] / 1024,
             delta / max(1, done), delta / max(1, done) * 1000 / 1024))
jvm = sum(end["owners"][o] - warm["owners"][o]
          for o in ("Java heap", "JIT code", "JIT compilers", "JVM threads"))
ours = end["owners"]["console"] - warm["owners"]["console"]
host = end["owners"]["desktop host"] - warm["owners"]["desktop host"]
per_1000 = lambda kb: kb / max(1, done) * 1000 / 1024
print("  the JVM's own (Java heap, JIT, its threads): %+.3f MB over 1000 cycles; the desktop host's"
      " Java threads: %+.3f MB" % (per_1000(jvm), per_1000(host)))
ours_projected = per_1000(ours)
print("ratio  console's own native heap, growth over 1000 cycles %8.3f MB (goal: at most 1 MB: %s)"
      % (ours_projected, "met" if ours_projected <= 1.0 else "NOT met"))
PY
# The console stays after its day (--stay): SIGTERM ends it, and heaptrack writes its file.
kill -TERM "$desk_pid" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
