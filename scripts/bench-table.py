#!/usr/bin/env python3
"""Turns the JSON output of scale_bench into a table of time ratios, every
figure taken from the same run: each method, and the Bresenham scaler at
each SIMD level, against one-thread OpenCV INTER_NEAREST, and the Bresenham
scaler against a memcpy and a streaming fill of the destination."""
import collections
import json
import sys

METHODS = [
    ("Bresenham", "Bresenham"),
    ("OpenCvLinear", "CV linear"),
    ("LibyuvScalePlane<libyuv::kFilterNone>", "yuv none"),
    ("LibyuvScalePlane<libyuv::kFilterBilinear>", "yuv bilinear"),
]


LEVELS = ["Bresenham_portable", "Bresenham_ssse3", "Bresenham_avx2", "Bresenham_avx512"]


def main(path):
    with open(path) as f:
        report = json.load(f)
    times = collections.defaultdict(dict)
    sweep = {}
    for bench in report["benchmarks"]:
        if "/" not in bench["name"]:
            sweep[bench["name"]] = bench["real_time"]
            continue
        name, args = bench["name"].split("/", 1)
        values = dict(part.split(":") for part in args.split("/"))
        key = (int(values["srcW"]), int(values["srcH"]), int(values["dstW"]), int(values["dstH"]))
        times[key][name] = bench["real_time"]
    levels = [name for name in LEVELS if any(name in row for row in times.values())]
    methods = METHODS[:1] + [(name, name.split("_")[1]) for name in levels] + METHODS[1:]
    header = ["source -> destination"] + [label + " / CV nearest" for _, label in methods]
    header += ["Bresenham / memcpy", "Bresenham / stream fill"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    needed = {name for name, _ in methods} | {"OpenCvNearest", "MemcpyDestination", "StreamingFill"}
    for (sw, sh, dw, dh), row in times.items():
        if not needed <= row.keys():
            continue  # a filtered run
        nearest = row["OpenCvNearest"]
        cells = [f"{sw}x{sh} -> {dw}x{dh}"]
        cells += [f"{row[name] / nearest:.2f}" for name, _ in methods]
        cells.append(f"{row['Bresenham'] / row['MemcpyDestination']:.2f}")
        cells.append(f"{row['Bresenham'] / row['StreamingFill']:.2f}")
        print("| " + " | ".join(cells) + " |")
    if {"SweepBresenham", "SweepOpenCvNearest"} <= sweep.keys():
        print()
        print("Round trips of a 1920x1280 colour photo at 16 percentages from 5 to 499: "
              "Bresenham (three planes) / CV nearest (colour image, one thread) = "
              f"{sweep['SweepBresenham'] / sweep['SweepOpenCvNearest']:.2f}")


if __name__ == "__main__":
    main(sys.argv[1])
