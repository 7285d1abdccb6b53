#!/usr/bin/env bash
# The logged-in console at rest, its scenario finished: wake-ups per second and CPU share of a
# running kavro-desk (with its JVM host) at the lobby, in a window under Xvfb and headless
# (--stay keeps a headless run going after its scenario), beside a bare idle JVM with the same
# heap and signal options as the peer, all three measured at the same time from /proc
# (voluntary + non-voluntary context switches of each thread; utime + stime of the process),
# in interleaved rounds whose medians are printed. The console's own threads (the UI thread,
# its workers, the Java host's threads) are counted apart from the JVM's own (compiler, GC,
# VM and service threads, by their names). Goals: the console's own threads at most 2 wake-ups
# a second, the whole process at most 1.2 times the bare JVM.
#
#   bench/idle_console.sh [BUILD_DIR]      (default: build; needs kavro-sim, kavro-desk,
#                                           kavro-update-server, java, javac, xvfb-run)
#   KAVRO_IDLE_SECONDS=N                   each round measures N seconds (1 to 50, default 5)
#   KAVRO_IDLE_ROUNDS=N                    rounds (1 to 20, default 3)
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
seconds="${KAVRO_IDLE_SECONDS:-5}"
rounds="${KAVRO_IDLE_ROUNDS:-3}"
[[ "$seconds" =~ ^[0-9]+$ ]] && ((seconds >= 1 && seconds <= 50)) ||
  { echo "bench/idle_console.sh: KAVRO_IDLE_SECONDS must be 1 to 50" >&2; exit 2; }
[[ "$rounds" =~ ^[0-9]+$ ]] && ((rounds >= 1 && rounds <= 20)) ||
  { echo "bench/idle_console.sh: KAVRO_IDLE_ROUNDS must be 1 to 20" >&2; exit 2; }
sim="$build/tools/kavro-sim/kavro-sim"
desk="$build/desktop/kavro-desk"
update_server="$build/tools/kavro-update-server/kavro-update-server"
for b in "$sim" "$desk" "$update_server"; do
  [[ -x "$b" ]] || { echo "missing $b: build the project first" >&2; exit 1; }
done
for tool in java javac xvfb-run; do
  command -v "$tool" >/dev/null || { echo "bench/idle_console.sh: needs $tool" >&2; exit 1; }
done
tmp="$(mktemp -d)"
pids=()  # everything started here, stopped at the end
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
mkdir -p "$tmp/home"
export KAVRO_HOME="$tmp/home"

# Waits (bounded) until file holds a line matching pattern; fails naming what did not come.
wait_for_line() {
  local file="$1" pattern="$2" pid="$3" what="$4"
  for _ in $(seq 600); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "bench/idle_console.sh: $what did not come" >&2
  cat "$file" "$file.err" 2>/dev/null | tail -20 >&2
  exit 1
}

# A simulator of its own for each console (one agent, one session each); sets sim_port.
start_sim() {
  local name="$1"
  "$sim" --listen 127.0.0.1 --port 0 >"$tmp/$name.out" 2>"$tmp/$name.out.err" &
  pids+=($!)
  wait_for_line "$tmp/$name.out" '^kavro-sim listening ' $! "kavro-sim ($name)"
  sim_port="$(sed -n 's/^kavro-sim listening .*:\([0-9]*\)$/\1/p' "$tmp/$name.out" | head -1)"
}

# The version list of the start-up check, allowing the console's version.
start_update_server() {
  mkdir -p "$tmp/update"
  printf '3.1.0' >"$tmp/update/version.htm"
  "$update_server" --folder "$tmp/update" --port-file "$tmp/update.port" \
    >/dev/null 2>"$tmp/update.err" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$tmp/update.port" ]] && break; sleep 0.1; done
  [[ -s "$tmp/update.port" ]] || { echo "kavro-update-server did not start" >&2; exit 1; }
  update_base="http://127.0.0.1:$(cat "$tmp/update.port")"
}

# Log in, wait for the statistics, and end the scenario: the console stays at the lobby.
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
EOF

# Starts a console (window under Xvfb, or headless) that stays after its scenario; its pid in
# the named file once it runs.
start_desk() {
  local name="$1"
  start_sim "sim-$name"
  local -a cmd=("$desk" --server 127.0.0.1 --port "$sim_port" --key-file "$tmp/home/demo/protocol.key"
                --data-dir "$tmp/$name-data" --control-port -1 --scenario "$tmp/rest.scn" --stay
                --set "update_version_url=$update_base/pdscrmv3/version.htm"
                --set "update_package_url=$update_base/crm/KAVRO_MOBILE_V3.1-release.apk")
  if [[ $name == window ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/$name.pid" "${cmd[@]}" --window --window-size 360x640 \
      >"$tmp/$name.out" 2>"$tmp/$name.out.err" &
  else
    sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/$name.pid" "${cmd[@]}" --headless \
      >"$tmp/$name.out" 2>"$tmp/$name.out.err" &
  fi
  pids+=($!)
  wait_for_line "$tmp/$name.out" '^kavro-desk: scenario finished' $! "the $name console's rest"
  pids+=("$(cat "$tmp/$name.pid")")
}

# The peer: a JVM that does nothing, with the heap and signal options kavro-desk gives its own.
start_bare_jvm() {
  mkdir -p "$tmp/idle"
  printf 'public class Idle { public static void main(String[] a) throws Exception {\n  System.out.println("idle"); Thread.sleep(Long.MAX_VALUE); } }\n' \
    >"$tmp/idle/Idle.java"
  javac -d "$tmp/idle" "$tmp/idle/Idle.java"
  java -Xrs -Xmx256m -Xms16m -cp "$tmp/idle" Idle >"$tmp/jvm.out" 2>"$tmp/jvm.out.err" &
  pids+=($!)
  jvm_pid=$!
  wait_for_line "$tmp/jvm.out" '^idle' "$jvm_pid" "the bare JVM"
}

# kavro-sim makes the demo key on its first start; the consoles share it.
start_update_server
start_desk headless
start_desk window
start_bare_jvm
sleep 1  # let the log-in's follow-up work settle

/usr/bin/python3 - "$seconds" "$rounds" "$(cat "$tmp/headless.pid")" "$(cat "$tmp/window.pid")" \
  "$jvm_pid" <<'PY'
import os, re, statistics, sys, time
seconds, rounds = float(sys.argv[1]), int(sys.argv[2])
procs = {"headless": int(sys.argv[3]), "window": int(sys.argv[4]), "bare JVM": int(sys.argv[5])}
tick = os.sysconf("SC_CLK_TCK")
# HotSpot's own threads, by the names it gives them (15 characters at most).
jvm_thread = re.compile(r"^(java|VM Thread|VM Periodic Tas|GC Thread#\d+|G1 .*|C1 CompilerThre|"
                        r"C2 CompilerThre|Sweeper thread|Signal Dispatch|Finalizer|Reference Handl|"
                        r"Service Thread|Monitor Deflati|Common-Cleaner|Notification Th|"
                        r"Attach Listener|VM .*|GC .*)$")

def cpu(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def switches(pid):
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

samples = {name: [] for name in procs}
for _ in range(rounds):
    before = {name: (cpu(pid), switches(pid)) for name, pid in procs.items()}
    t0 = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    for name, pid in procs.items():
        c1, s1 = cpu(pid), switches(pid)
        c0, s0 = before[name]
        own = jvm = 0
        top = {}
        for tid, (tname, n) in s1.items():
            d = n - s0.get(tid, (tname, 0))[1]
            if jvm_thread.match(tname):
                jvm += d
            else:
                own += d
                top[tname] = top.get(tname, 0) + d
        samples[name].append((100.0 * (c1 - c0) / elapsed, own / elapsed, jvm / elapsed,
                              (own + jvm) / elapsed, top, elapsed))

def med(name, i):
    return statistics.median(s[i] for s in samples[name])

print("idle console, its scenario finished, at the lobby: median of %d interleaved rounds of %g s"
      % (rounds, seconds))
for name in ("window", "headless", "bare JVM"):
    top = {}
    for s in samples[name]:
        for t, n in s[4].items():
            top[t] = top.get(t, 0) + n / s[5] / len(samples[name])
    busiest = ", ".join("%s:%.1f" % kv for kv in sorted(top.items(), key=lambda kv: -kv[1])[:4])
    if name == "bare JVM":
        print("  %-9s %6.2f %% of a core  %6.1f wake-ups/s (its main thread %.1f, the JVM's "
              "threads %.1f)" % (name, med(name, 0), med(name, 3), med(name, 1), med(name, 2)))
    else:
        print("  %-9s %6.2f %% of a core  %6.1f wake-ups/s: the console's threads %.1f "
              "(%s), the JVM's threads %.1f" % (name, med(name, 0), med(name, 3), med(name, 1),
                                                busiest or "none", med(name, 2)))
peer = med("bare JVM", 3)
for name in ("window", "headless"):
    ratio = med(name, 3) / peer if peer > 0 else float("inf")
    own = med(name, 1)
    print("ratio  %-8s whole process / bare JVM %6.3f (goal <= 1.2: %s); console's threads "
          "%.1f/s (goal <= 2: %s)" % (name, ratio, "met" if ratio <= 1.2 else "NOT met", own,
                                      "met" if own <= 2.0 else "NOT met"))
PY
