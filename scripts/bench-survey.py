#!/usr/bin/env python3
"""Times the survey of one photograph (bresenham and cv-nearest, every
scale) at --jobs 1 and --jobs 2 against the windowless sweep profile of the
same photograph, all in this one run, and prints the ratios; and what the
survey's journal costs: the time its writes, syncs and read back take (as
scale-survey reports it with SCALE_SURVEY_JOURNAL_TIMES set) against the
survey's wall time.

    bench-survey.py SCALE_SURVEY SWEEP_PROFILE PHOTO [ROUNDS]
"""
import os
import re
import subprocess
import sys
import tempfile


def timed(command, env=None):
    """Wall and CPU seconds of one run, and its standard output and error."""
    start = os.times()
    result = subprocess.run(command, capture_output=True, text=True, check=True, env=env)
    end = os.times()
    wall = end.elapsed - start.elapsed
    cpu = (end.children_user - start.children_user) + (end.children_system - start.children_system)
    return wall, cpu, result.stdout, result.stderr


def main(survey, profile, photo, rounds=3):
    best = {}
    journal = []  # (share of the wall time, seconds, wall seconds, syncs) of each run
    env = dict(os.environ, SCALE_SURVEY_JOURNAL_TIMES="1")
    # The journal is synced to the disk the results go to, not to a tmpfs.
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(survey))) as out:
        for _ in range(int(rounds)):
            for jobs in (1, 2):
                wall, cpu, _, errors = timed([survey, "--quiet", "--jobs", str(jobs), "--methods",
                                              "bresenham,cv-nearest", "--out", out, photo], env)
                key = f"jobs{jobs}"
                best[key] = min(best.get(key, (wall, cpu)), (wall, cpu))
                spent = re.search(r"journal: ([0-9.]+) s .*, ([0-9]+) syncs", errors)
                journal.append((float(spent.group(1)) / wall, float(spent.group(1)), wall,
                                int(spent.group(2))))
            _, _, text, _ = timed([profile, photo])
            computing = float(re.search(r"total\s+([0-9.]+) s", text).group(1))
            best["profile"] = min(best.get("profile", computing), computing)
    one_wall, one_cpu = best["jobs1"]
    two_wall, _ = best["jobs2"]
    print(f"Survey of {os.path.basename(photo)}, --methods bresenham,cv-nearest --scales 1-499 "
          f"(best of {rounds}):")
    print(f"  --jobs 1: {one_wall:.2f} s wall, {one_cpu:.2f} s CPU; --jobs 2: {two_wall:.2f} s wall")
    print(f"  --jobs 2 speed-up over --jobs 1: {one_wall / two_wall:.2f}x (target at least 1.7x)")
    print(f"  --jobs 1 CPU against the sweep profile's computing ({best['profile']:.2f} s): "
          f"{one_cpu / best['profile']:.2f}x (target at most 1.5x)")
    share, spent, wall, syncs = max(journal)
    print(f"  journal (writes, {syncs} syncs, read back) at most {100 * share:.1f} % of a run's "
          f"wall time over the {len(journal)} runs ({spent:.3f} s of {wall:.2f} s; "
          f"target at most 3 %)")


if __name__ == "__main__":
    main(*sys.argv[1:])
