#!/usr/bin/python3
"""Figure lines (bench/README.md) from a Google Benchmark JSON report.

    gbench_figures.py REPORT UNIT BETTER PEER_NAME GOAL WHAT=OURS:PEER ...

REPORT was written with --benchmark_format=json and repetitions (--benchmark_repetitions,
--benchmark_enable_random_interleaving, --benchmark_report_aggregates_only): each figure is the
median aggregate of its run. OURS and PEER are run names ("BM_OursEncrypt/64",
"BM_SendAndRecv/manual_time"); UNIT is "ns", "us" or "ms", the unit the figures are printed in;
GOAL the least ratio wanted, or "-". A run that is missing from the report is an error.
"""
import json
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def shown(value):
    """A figure as people read it: whole numbers from 100 on, three digits below."""
    return "%.0f" % value if abs(value) >= 100 else "%.3g" % value


def medians(report):
    found = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median":
            found[b["run_name"]] = b["real_time"] * SCALE[b["time_unit"]]
    return found


def main(argv):
    if len(argv) < 7 or argv[2] not in SCALE or argv[3] not in ("higher", "lower"):
        sys.stderr.write(__doc__)
        return 2
    path, unit, better, peer_name, goal = argv[1:6]
    with open(path) as f:
        found = medians(json.load(f))
    status = 0
    for spec in argv[6:]:
        what, _, runs = spec.partition("=")
        ours, _, peer = runs.partition(":")
        if ours not in found or peer not in found:
            sys.stderr.write("gbench_figures.py: %s: no median of %s in %s\n" % (
                what, ours if ours not in found else peer, path))
            status = 1
            continue
        print("figure\t%s\t%s\t%s\t%s\t%s\t%s\t%s" % (
            what, shown(found[ours] / SCALE[unit]), shown(found[peer] / SCALE[unit]), unit,
            better, peer_name, goal))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
