#!/usr/bin/env bash
# Idle cost of the recording workers (sweep, result-count poll, free-space watch) at rest, beside
# the same workers as 1 ms polling loops, measured in one run: three rounds of each, interleaved
# (event, poll, poll, event, event, poll), each SECONDS / 3 long; the figures are the medians.
#   bench/idle_recording.sh [BUILD_DIR] [SECONDS]     (defaults: build-test-default, 10)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-test-default}"
seconds="${2:-10}"
bin="$build/bench/kavro_bench_idle_recording"
[[ -x "$bin" ]] || { echo "missing $bin: build the project first" >&2; exit 1; }
each=$(( (seconds + 2) / 3 ))
events=() polls=()
for order in "event poll" "poll event" "event poll"; do
  for mode in $order; do
    line="$("$bin" "$mode" "$each")"
    echo "$line"
    if [[ $mode == event ]]; then events+=("$line"); else polls+=("$line"); fi
  done
done
/usr/bin/python3 - "${events[@]}" "${polls[@]}" <<'PY'
import re, statistics, sys
def figures(line):
    m = re.search(r"cpu\s+([\d.]+) %.*wake-ups\s+([\d.]+)", line)
    return float(m.group(1)), float(m.group(2))
runs = [figures(line) for line in sys.argv[1:]]
half = len(runs) // 2
ec = statistics.median(c for c, _ in runs[:half]); ew = statistics.median(w for _, w in runs[:half])
pc = statistics.median(c for c, _ in runs[half:]); pw = statistics.median(w for _, w in runs[half:])
print("idle recording: wake-ups %.1f/s against %.1f/s polling (goal: at most 50/s; medians)" % (ew, pw))
print("idle recording: cpu %.3f %% against %.3f %% polling (goal: at most 1 %%; medians)" % (ec, pc))
if ew > 0:
    print("ratio  polling / event wake-ups        %8.1f" % (pw / ew))
# The figures for the table of bench/run (bench/README.md).
print("figure\tidle recording workers: wake-ups\t%.1f\t%.1f\twake-ups/s\tlower\t1 ms polling loops\t-"
      % (ew, pw))
print("figure\tidle recording workers: CPU\t%.3f\t%.3f\t%% of a core\tlower\t1 ms polling loops\t-"
      % (ec, pc))
PY
