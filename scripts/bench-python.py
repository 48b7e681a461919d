#!/usr/bin/python3
"""Times bresenham_scaler.scale against the scalers a Python user picks
instead, per call on numpy arrays, all on one thread: cv2.resize with
INTER_NEAREST and Pillow's Image.resize with NEAREST. Ours writes into
out= and cv2 into dst= (arrays made before the timing); Pillow has no
such argument, so its time includes the new image it makes. Pillow's
images are made from the arrays before the timing too.

Each round times ours, cv2, Pillow, then ours again; a round's ratio is
the mean of our two times over the peer's, and the table prints the best
time of each and the median of the rounds' ratios, all from this one run.

    bench-python.py MODULE_DIR
"""
import statistics
import sys
import timeit

sys.path.insert(0, sys.argv[1])

import cv2  # noqa: E402
import numpy as np  # noqa: E402
import PIL  # noqa: E402
from PIL import Image  # noqa: E402

import bresenham_scaler  # noqa: E402

SIZES = [(640, 480), (1920, 1080), (3840, 2160)]
# Each array goes down to two thirds and up to three halves of its size;
# then the video sizes of the C bench: 1080p shrunk by 5 and doubled, and
# 3192x2395 to 640x480.
WAYS = {"down": (2, 3), "up": (3, 2)}
EXTRA = [((1920, 1080), (384, 216)), ((1920, 1080), (3840, 2160)), ((3192, 2395), (640, 480))]
CHANNELS = (1, 3, 4)
ROUNDS = 9


def cases():
    for width, height in SIZES:
        for num, den in WAYS.values():
            yield (width, height), (width * num // den, height * num // den)
    yield from EXTRA


def calls_per_timing(call, budget=0.02):
    return max(1, int(budget / max(timeit.timeit(call, number=1), 1e-6)))


def main():
    cv2.setNumThreads(1)
    rng = np.random.default_rng(1)
    print(f"bresenham_scaler {bresenham_scaler.__version__}, SIMD level "
          f"{bresenham_scaler.simd_level()}, against OpenCV {cv2.__version__} and Pillow "
          f"{PIL.__version__}, one thread each")
    print()
    print("| array | ch | to | scale ms | cv2 ms | Pillow ms | / cv2 | / Pillow | / fastest |")
    print("|---|---|---|---|---|---|---|---|---|")
    for (width, height), size in cases():
        for channels in CHANNELS:
            shape = (height, width) if channels == 1 else (height, width, channels)
            image = rng.integers(0, 256, shape, dtype=np.uint8)
            out_shape = (size[1], size[0]) if channels == 1 else (size[1], size[0], channels)
            ours_out = np.zeros(out_shape, np.uint8)
            cv_out = np.zeros(out_shape, np.uint8)
            picture = Image.fromarray(image)
            methods = {
                "ours": lambda: bresenham_scaler.scale(image, size, out=ours_out),
                "cv2": lambda: cv2.resize(image, size, dst=cv_out,
                                          interpolation=cv2.INTER_NEAREST),
                "pil": lambda: picture.resize(size, Image.NEAREST),
            }
            calls = {name: calls_per_timing(call) for name, call in methods.items()}
            seconds = {name: [] for name in methods}
            ratios = {"cv2": [], "pil": []}
            for _ in range(ROUNDS):
                times = {}
                for name in ("ours", "cv2", "pil", "ours"):
                    took = timeit.timeit(methods[name], number=calls[name]) / calls[name]
                    seconds[name].append(took)
                    times.setdefault(name, []).append(took)
                ours = statistics.mean(times["ours"])
                for peer in ratios:
                    ratios[peer].append(ours / times[peer][0])
            over = {peer: statistics.median(values) for peer, values in ratios.items()}
            print(f"| {width}x{height} | {channels} | {size[0]}x{size[1]} | "
                  f"{min(seconds['ours']) * 1e3:.3f} | {min(seconds['cv2']) * 1e3:.3f} | "
                  f"{min(seconds['pil']) * 1e3:.3f} | {over['cv2']:.2f} | {over['pil']:.2f} | "
                  f"{max(over.values()):.2f} |")


main()
