#!/usr/bin/python3
"""Times bresenham_scaler.scale against cv2.resize(INTER_NEAREST) on one
thread, per call on numpy arrays (call overhead and the result's allocation
included), and prints the ratio of the two from this one run.

    bench-python.py MODULE_DIR
"""
import sys
import timeit

sys.path.insert(0, sys.argv[1])

import cv2  # noqa: E402
import numpy as np  # noqa: E402

import bresenham_scaler  # noqa: E402

SIZES = [(640, 480), (1920, 1080), (3840, 2160)]
# Each array goes down to two thirds and up to three halves of its size.
WAYS = {"down": (2, 3), "up": (3, 2)}
ROUNDS = 7


def best_seconds(call, budget=0.25):
    """The fastest of ROUNDS timings, each of as many calls as fit in a budget."""
    calls = max(1, int(budget / max(timeit.timeit(call, number=1), 1e-6)))
    return min(timeit.repeat(call, number=calls, repeat=ROUNDS)) / calls


def main():
    cv2.setNumThreads(1)
    rng = np.random.default_rng(1)
    print(f"bresenham_scaler {bresenham_scaler.__version__}, SIMD level "
          f"{bresenham_scaler.simd_level()}, against OpenCV {cv2.__version__} on one thread")
    print(f"{'array':>14} {'ch':>2} {'way':>4} {'to':>10} {'scale ms':>9} {'cv2 ms':>8} {'ratio':>6}")
    for width, height in SIZES:
        for channels in (1, 3):
            shape = (height, width) if channels == 1 else (height, width, channels)
            image = rng.integers(0, 256, shape, dtype=np.uint8)
            for way, (num, den) in WAYS.items():
                size = (width * num // den, height * num // den)
                ours = best_seconds(lambda: bresenham_scaler.scale(image, size))
                theirs = best_seconds(
                    lambda: cv2.resize(image, size, interpolation=cv2.INTER_NEAREST))
                print(f"{width:>8}x{height:<5} {channels:>2} {way:>4} {size[0]:>5}x{size[1]:<4} "
                      f"{ours * 1e3:9.3f} {theirs * 1e3:8.3f} {ours / theirs:6.2f}")


main()
