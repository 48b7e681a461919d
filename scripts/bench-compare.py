#!/usr/bin/env python3
"""Prints, for each benchmark row that both builds ran, the median CPU time
(wall time for threaded rows) of the new build over the old one's, from
the JSON files that bench-compare wrote: LEVEL-new-ROUND.json and
LEVEL-old-ROUND.json in one folder."""
import collections
import glob
import json
import os
import re
import statistics
import sys

LIMIT = 1.05


def key(name):
    """A row's name without what differs between versions of the bench but
    not what it measures: the pass of a case run twice, the timer."""
    return re.sub(r"/(pass:\d+|process_time|real_time)", "", name)


def times(paths):
    by_name = collections.defaultdict(list)
    for path in paths:
        with open(path) as f:
            for row in json.load(f)["benchmarks"]:
                if row.get("run_type") == "aggregate":
                    continue
                wall = "real_time" in row["name"] or "Threads" in row["name"]
                by_name[key(row["name"])].append(row["real_time" if wall else "cpu_time"])
    return {name: statistics.median(values) for name, values in by_name.items()}


def main(folder, levels):
    worst = 0.0
    for level in levels:
        new = times(glob.glob(os.path.join(folder, f"{level}-new-*.json")))
        old = times(glob.glob(os.path.join(folder, f"{level}-old-*.json")))
        names = [name for name in new if name in old]
        print(f"\n{level} level: new/old, median of the alternate runs ({len(names)} rows)")
        slower = 0
        for name in names:
            ratio = new[name] / old[name]
            worst = max(worst, ratio)
            mark = "  <-- slower" if ratio > LIMIT else ""
            slower += ratio > LIMIT
            print(f"  {ratio:5.3f}  {name}{mark}")
        if names:
            ratios = [new[n] / old[n] for n in names]
            print(f"  geometric mean {statistics.geometric_mean(ratios):.3f}, "
                  f"rows above {LIMIT}: {slower}")
    print(f"\nWorst row: {worst:.3f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
