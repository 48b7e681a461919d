#!/usr/bin/env python3
"""Times the survey of one photograph (bresenham and cv-nearest, every
scale) at --jobs 1 and --jobs 2 against the windowless sweep profile of the
same photograph, all in this one run, and prints the ratios.

    bench-survey.py SCALE_SURVEY SWEEP_PROFILE PHOTO [ROUNDS]
"""
import os
import re
import subprocess
import sys
import tempfile


def timed(command):
    """Wall and CPU seconds of one run, and its standard output."""
    start = os.times()
    result = subprocess.run(command, stdout=subprocess.PIPE, text=True, check=True)
    end = os.times()
    wall = end.elapsed - start.elapsed
    cpu = (end.children_user - start.children_user) + (end.children_system - start.children_system)
    return wall, cpu, result.stdout


def main(survey, profile, photo, rounds=3):
    best = {}
    with tempfile.TemporaryDirectory() as out:
        for _ in range(int(rounds)):
            for jobs in (1, 2):
                wall, cpu, _ = timed([survey, "--quiet", "--jobs", str(jobs), "--methods",
                                      "bresenham,cv-nearest", "--out", out, photo])
                key = f"jobs{jobs}"
                best[key] = min(best.get(key, (wall, cpu)), (wall, cpu))
            _, _, text = timed([profile, photo])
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


if __name__ == "__main__":
    main(*sys.argv[1:])
