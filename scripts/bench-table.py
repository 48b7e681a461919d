#!/usr/bin/env python3
"""Turns the JSON output of scale_bench into a table of time ratios, every
figure taken from the same run: each method against one-thread OpenCV
INTER_NEAREST, and the Bresenham scaler against a memcpy of the
destination."""
import collections
import json
import sys

METHODS = [
    ("Bresenham", "Bresenham"),
    ("OpenCvLinear", "CV linear"),
    ("LibyuvScalePlane<libyuv::kFilterNone>", "yuv none"),
    ("LibyuvScalePlane<libyuv::kFilterBilinear>", "yuv bilinear"),
]


def main(path):
    with open(path) as f:
        report = json.load(f)
    times = collections.defaultdict(dict)
    for bench in report["benchmarks"]:
        name, args = bench["name"].split("/", 1)
        values = dict(part.split(":") for part in args.split("/"))
        key = (int(values["srcW"]), int(values["srcH"]), int(values["dstW"]), int(values["dstH"]))
        times[key][name] = bench["real_time"]
    header = ["source -> destination"] + [label + " / CV nearest" for _, label in METHODS]
    header.append("Bresenham / memcpy")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    needed = {name for name, _ in METHODS} | {"OpenCvNearest", "MemcpyDestination"}
    for (sw, sh, dw, dh), row in times.items():
        if not needed <= row.keys():
            continue  # a filtered run
        nearest = row["OpenCvNearest"]
        cells = [f"{sw}x{sh} -> {dw}x{dh}"]
        cells += [f"{row[name] / nearest:.2f}" for name, _ in METHODS]
        cells.append(f"{row['Bresenham'] / row['MemcpyDestination']:.1f}")
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1])
