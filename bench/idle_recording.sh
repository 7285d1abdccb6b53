#!/usr/bin/env bash
# Idle cost of the recording workers (sweep, result-count poll, free-space watch) at rest, beside
# the same workers as 1 ms polling loops, measured in one run.
#   bench/idle_recording.sh [BUILD_DIR] [SECONDS]     (defaults: build, 10)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-10}"
bin="$build/bench/kavro_bench_idle_recording"
[[ -x "$bin" ]] || { echo "missing $bin: build the project first" >&2; exit 1; }
event="$("$bin" event "$seconds")"
poll="$("$bin" poll "$seconds")"
echo "$event"
echo "$poll"
/usr/bin/python3 - "$event" "$poll" <<'PY'
import re, sys
def figures(line):
    m = re.search(r"cpu\s+([\d.]+) %.*wake-ups\s+([\d.]+)", line)
    return float(m.group(1)), float(m.group(2))
ec, ew = figures(sys.argv[1]); pc, pw = figures(sys.argv[2])
print("idle recording: wake-ups %.1f/s against %.1f/s polling (goal: at most 50/s)" % (ew, pw))
print("idle recording: cpu %.3f %% against %.3f %% polling (goal: at most 1 %%)" % (ec, pc))
if ew > 0:
    print("ratio  polling / event wake-ups        %8.1f" % (pw / ew))
PY
