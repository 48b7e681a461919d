#!/usr/bin/env python3
"""Turns the JSON output of scale_bench into tables of time ratios, every
figure taken from the same run:
- packed planes: each method, and the Bresenham scaler at each SIMD level,
  against one-thread OpenCV INTER_NEAREST, and the Bresenham scaler against
  a memcpy and a streaming fill of the destination;
- the memory's own bandwidth on one and two threads;
- every shape of the C interface against every peer that has it (libyuv,
  OpenCV, pixman, swscale, libvips), the fastest of them, the case's bound
  (the bytes the rule must move over a point sampler's) and its goal;
- the shrinks by 5 from 3192x2395 once more with a new source each call
  and from a band of its rows that the cache holds;
- the threaded form on two threads against one, and against a copy of
  the same bytes on two threads;
- the write limit of the largest enlargement, filled in several ways.
With --summary, the tables of docs/performance.md instead, both levels
side by side.
Single-threaded cases are compared by CPU time, which a loaded machine
disturbs less than wall time (on a shared 2-core VM the wall time of one
call can be three times its CPU time); threaded ones, and the memory's
bandwidth, by wall time."""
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

SHAPES = [
    ("PlaneRegion", "8-bit plane, a region of a larger buffer"),
    ("Pixels2", "2-channel 8-bit pixels"),
    ("Pixels3", "3-channel 8-bit pixels"),
    ("Pixels4", "4-channel 8-bit pixels"),
    ("Plane16", "16-bit plane"),
    ("Pixels16x3", "3-channel 16-bit pixels"),
    ("I420", "I420 frame"),
    ("NV12", "NV12 frame"),
]

PEERS = [
    ("LibyuvNone", "libyuv"),
    ("OpenCvNearest", "OpenCV"),
    ("Pixman", "pixman"),
    ("SwsPoint", "sws point"),
    ("SwsFastBilinear", "sws fast bilinear"),
    ("Vips", "vips"),
]
PEER_LABELS = dict(PEERS)


def parse_args(text):
    """'srcW:640/srcH:480/real_time' -> {'srcW': '640', 'srcH': '480'}"""
    return dict(part.split(":", 1) for part in text.split("/") if ":" in part)


def size_key(values):
    return (int(values["srcW"]), int(values["srcH"]), int(values["dstW"]), int(values["dstH"]))


def case_label(key):
    sw, sh, dw, dh = key
    return f"{sw}x{sh} -> {dw}x{dh}"


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for cells in rows:
        print("| " + " | ".join(cells) + " |")


def read_report(path):
    with open(path) as f:
        report = json.load(f)
    planes = collections.defaultdict(dict)
    sweep, memory, write_limit, call_cost = {}, {}, {}, {}
    shapes = collections.defaultdict(lambda: collections.defaultdict(dict))
    threads = collections.defaultdict(dict)
    residence = collections.defaultdict(dict)
    level = report.get("context", {}).get("simd_level", "chosen")
    for bench in report["benchmarks"]:
        if bench.get("error_occurred"):
            continue
        name, _, args = bench["name"].partition("/")
        values = parse_args(args)
        if name.startswith(("FreshSource_", "HeldSource_")):
            family, shape, method = name.split("_")
            residence[(family, shape)][method] = bench
        elif name.startswith("Shape_"):
            shape, method = name[len("Shape_"):].rsplit("_", 1)
            runs = shapes[shape][size_key(values)]
            if method in runs:
                # Ours ran first and again last: the mean of the two.
                merged = dict(runs[method])
                for field in ("cpu_time", "real_time"):
                    merged[field] = (runs[method][field] + bench[field]) / 2
                # How far apart the two runs lie: the noise of this case.
                merged["spread"] = abs(runs[method]["cpu_time"] - bench["cpu_time"]) / \
                    merged["cpu_time"]
                runs[method] = merged
            else:
                runs[method] = bench
        elif name == "ThreadedPixels":
            key = size_key(values) + (int(values["channels"]),)
            threads[key][int(values["threads"])] = bench
        elif name == "ThreadedCopy":
            key = size_key(values) + (int(values["channels"]),)
            threads[key]["copy"] = bench
        elif name.startswith("CallCost_"):
            call_cost.setdefault(size_key(values), {})[name[len("CallCost_"):]] = bench["cpu_time"]
        elif name.startswith("Memory_"):
            memory[(name[len("Memory_"):], int(values["threads"]))] = bench["bytes_per_second"]
        elif name.startswith("WriteLimit_"):
            pages, round_ = args.split("/")[0], int(values.get("round", 0))
            write_limit.setdefault((name[len("WriteLimit_"):], pages), {})[round_] = bench["real_time"]
        elif not args:
            sweep[name] = bench["cpu_time"]
        else:
            planes[size_key(values)][name] = bench["cpu_time"]
    return planes, sweep, memory, write_limit, shapes, threads, call_cost, residence, level


def print_planes(planes, sweep):
    levels = [name for name in LEVELS if any(name in row for row in planes.values())]
    methods = METHODS[:1] + [(name, name.split("_")[1]) for name in levels] + METHODS[1:]
    header = ["source -> destination"] + [label + " / CV nearest" for _, label in methods]
    header += ["Bresenham / memcpy", "Bresenham / stream fill"]
    needed = {name for name, _ in methods} | {"OpenCvNearest", "MemcpyDestination", "StreamingFill"}
    rows = []
    for key, row in planes.items():
        if not needed <= row.keys():
            continue  # a filtered run
        nearest = row["OpenCvNearest"]
        cells = [case_label(key)]
        cells += [f"{row[name] / nearest:.2f}" for name, _ in methods]
        cells.append(f"{row['Bresenham'] / row['MemcpyDestination']:.2f}")
        cells.append(f"{row['Bresenham'] / row['StreamingFill']:.2f}")
        rows.append(cells)
    if rows:
        table(header, rows)
    halvings = [(key, row) for key, row in planes.items()
                if key[0] == 2 * key[2] and key[1] == 2 * key[3]
                and {"Bresenham", "LibyuvScalePlane<libyuv::kFilterNone>"} <= row.keys()]
    if halvings:
        print()
        print("Exact halving (nothing averaged), Bresenham / yuv none: " + ", ".join(
            f"{case_label(key)} {row['Bresenham'] / row['LibyuvScalePlane<libyuv::kFilterNone>']:.2f}"
            for key, row in halvings) + " (target at most 1.00)")
    print_sweep(sweep)


def print_sweep(sweep):
    if {"SweepBresenham", "SweepOpenCvNearest"} <= sweep.keys():
        print()
        print("Round trips of a 1920x1280 colour photo at 16 percentages from 5 to 499: "
              "Bresenham (three planes) / CV nearest (colour image, one thread) = "
              f"{sweep['SweepBresenham'] / sweep['SweepOpenCvNearest']:.2f} (target at most 0.35)")


def print_call_cost(call_cost):
    if not call_cost:
        return
    labels = [("BresenhamPixels", "bresenhamScalePixels"), ("BresenhamPlanRun", "plan run"),
              ("BresenhamPlane", "bresenhamScalePlane"), ("LibyuvNone", "libyuv ScalePlane")]
    print()
    print("Fixed cost of one call, a packed plane halved (CPU time; over libyuv in brackets, "
          "target at most 1.00 for a plan run of 64x48 and for the pixel call of 640x480):")
    for key, row in sorted(call_cost.items()):
        peer = row.get("LibyuvNone")
        print(f"  {case_label(key)}: " + ", ".join(
            f"{label} {row[name]:.0f} ns" + (f" ({row[name] / peer:.2f})" if peer else "")
            for name, label in labels if name in row))


def gigabytes(rate):
    return f"{rate / 1e9:.1f}"


def print_memory(memory):
    kinds = [kind for kind in ["Read", "Copy", "StreamFill16", "StreamFill32", "StreamFill64", "Memset"]
             if (kind, 1) in memory]
    if not kinds:
        return
    print("Memory bandwidth, GB/s of bytes read plus bytes written (256 MiB buffers):")
    print()
    rows = [[f"{threads} thread{'s' if threads > 1 else ''}"] +
            [gigabytes(memory[(kind, threads)]) if (kind, threads) in memory else "" for kind in kinds]
            for threads in (1, 2)]
    table(["threads"] + kinds, rows)


def goal_of(bound):
    """At or below the fastest peer where the rule moves no more bytes than
    a point sampler; elsewhere at or below 1.05 times its bound."""
    return 1.0 if bound <= 1.0 + 1e-9 else 1.05 * bound


def print_shapes(shapes, memory, level):
    copy = memory.get(("Copy", 1))
    met = total = 0
    for shape, title in SHAPES:
        cases = shapes.get(shape)
        if not cases:
            continue
        peers = [(name, label) for name, label in PEERS
                 if any(name in row for row in cases.values())]
        levels = [(name, label) for name, label in (("BresenhamAvx2", "avx2"),
                                                    ("BresenhamSsse3", "ssse3"))
                  if any(name in row for row in cases.values())]
        print()
        print(f"{title}, {level} level: Bresenham time / each peer's (CPU time, one thread; "
              "ours the mean of its runs before and after the peers)")
        print()
        header = ["source -> destination"] + [f"/ {label}" for _, label in peers]
        header += ["fastest peer", "/ fastest", "bound", "goal", "", "Bresenham GB/s moved"]
        header += [f"{label} / fastest" for _, label in levels]
        rows = []
        for key, row in cases.items():
            present = [name for name, _ in peers if name in row]
            if "Bresenham" not in row or not present:
                continue
            ours = row["Bresenham"]
            fastest = min(present, key=lambda name: row[name]["cpu_time"])
            fastest_time = row[fastest]["cpu_time"]
            ratio = ours["cpu_time"] / fastest_time
            bound = ours.get("bound", ours["bresenhamBytesMoved"] / ours["pointBytesMoved"])
            goal = goal_of(bound)
            total += 1
            met += ratio <= goal
            moved = ours["bresenhamBytesMoved"] / (ours["cpu_time"] * 1e-9)
            cells = [case_label(key)]
            cells += [f"{ours['cpu_time'] / row[name]['cpu_time']:.2f}" if name in row else "—"
                      for name, _ in peers]
            cells += [PEER_LABELS[fastest], f"{ratio:.2f}", f"{bound:.2f}", f"{goal:.2f}",
                      "" if ratio <= goal else "miss",
                      gigabytes(moved) + (f" ({moved / copy:.0%} of copy)" if copy else "")]
            cells += [f"{row[name]['cpu_time'] / fastest_time:.2f}" if name in row else ""
                      for name, _ in levels]
            rows.append(cells)
        table(header, rows)
    if total:
        print()
        print(f"At the {level} level: {met} of {total} cases at or below their goal "
              "(the fastest peer where the bound is 1.00, else 1.05 times the bound).")


def over_faster_peer(row):
    """Bresenham's CPU time over the faster of libyuv and OpenCV, or None."""
    peers = [bench["cpu_time"] for method, bench in row.items()
             if method in ("LibyuvNone", "OpenCvNearest")]
    if "Bresenham" not in row or not peers:
        return None
    return row["Bresenham"]["cpu_time"] / min(peers)


def print_source_residence(shapes, residence, level):
    """The shrinks by 5 from 3192x2395 where the source comes from: the
    shapes tables' one source called again and again, a new source each
    call, and a band of its rows that the cache holds."""
    key = (3192, 2395, 640, 480)
    rows = []
    for shape, title in SHAPES:
        same = over_faster_peer(shapes.get(shape, {}).get(key, {}))
        fresh = over_faster_peer(residence.get(("FreshSource", shape), {}))
        held = over_faster_peer(residence.get(("HeldSource", shape), {}))
        if fresh is None or held is None:
            continue
        ratio = shapes[shape][key]["Bresenham"].get("bound") if same is not None else None
        rows.append([title] + [f"{r:.2f}" if r is not None else "" for r in (same, fresh, held)] +
                    [f"{ratio:.2f}" if ratio is not None else ""])
    if not rows:
        return
    print()
    print(f"Shrinks by 5 from 3192x2395 ({level} level), where the source comes from: Bresenham "
          "time / the faster of libyuv and OpenCV (CPU time, one thread)")
    print()
    table(["pixels", "one source, called again (shapes table)",
           "a new source each call (128 MB and more in turn)",
           "3192x479 -> 640x96, held by the cache", "bound"], rows)


def print_threads(threads, memory):
    cases = {key: row for key, row in threads.items() if {1, 2} <= row.keys()}
    if not cases:
        return
    print()
    print("Threaded form (bresenhamScalePixelsThreaded): wall time on one thread / on two, the")
    print("CPU time of all threads on two / on one (what splitting costs, whatever else runs),")
    print("and the bytes the case moves per second on two threads against a memcpy on two")
    print("threads of as many bytes, run right after it. Goal for destinations of 8 megapixels")
    print("and more: two threads at least 1.50 times one, or, where memory caps it, within 10 %")
    print("of that copy's bandwidth (\"memory\"). Small images stay on the calling thread.")
    print()
    header = ["source -> destination", "channels", "1 thread / 2 threads", "goal",
              "CPU 2 threads / 1", "2 threads GB/s moved", "2-thread copy GB/s", "/ copy", ""]
    rows = []
    for key, row in cases.items():
        speedup = row[1]["real_time"] / row[2]["real_time"]
        pixels = key[2] * key[3]
        large, small = pixels >= 8_000_000, pixels < 1920 * 1080
        moved = row[2]["bresenhamBytesMoved"] / (row[2]["real_time"] * 1e-9)
        copy = row.get("copy")
        copy_rate = copy["bytesMoved"] / (copy["real_time"] * 1e-9) if copy else None
        share = moved / copy_rate if copy_rate else None
        goal = "1.50 or 0.90 of copy" if large else "1.00 (calling thread)" if small else ""
        if large:
            verdict = "" if speedup >= 1.5 else "memory" if share and share >= 0.9 else "miss"
        else:
            verdict = "miss" if small and speedup < 0.95 else ""
        rows.append([case_label(key[:4]), str(key[4]), f"{speedup:.2f}", goal,
                     f"{row[2]['cpu_time'] / row[1]['cpu_time']:.2f}", gigabytes(moved),
                     gigabytes(copy_rate) if copy_rate else "",
                     f"{share:.2f}" if share else "", verdict])
    table(header, rows)


def print_write_limit(write_limit):
    if not write_limit:
        return
    print()
    print("Write limit: 1920x1280 -> 9580x6387 (61 MB written), Bresenham time / each fill's,")
    print("best of the rounds over best, and the median of the rounds' ratios")
    print()
    fills = ["StreamFill16", "StreamFill32", "StreamFill64", "Memset", "StreamRows16", "StreamRows32"]
    fills = [name for name in fills if (name, "touched") in write_limit]
    rows = []
    for pages in ("touched", "fresh"):
        ours = write_limit.get(("Bresenham", pages))
        if not ours:
            continue
        cells = [f"destination {pages}", f"{min(ours.values()) / 1e6:.1f} ms"]
        for fill in fills:
            theirs = write_limit.get((fill, pages))
            if not theirs:
                cells.append("")
                continue
            per_round = sorted(ours[r] / theirs[r] for r in ours if r in theirs)
            median = per_round[len(per_round) // 2]
            cells.append(f"{min(ours.values()) / min(theirs.values()):.2f} ({median:.2f})")
        rows.append(cells)
    table(["pages", "Bresenham (best)"] + [f"/ {fill}" for fill in fills], rows)


def judged(row):
    """One shapes row judged: each peer's ratio, the fastest peer, ours
    over it, the bound, the goal and the bytes moved per second; None when
    ours or every peer is missing."""
    present = [name for name, _ in PEERS if name in row]
    if "Bresenham" not in row or not present:
        return None
    ours = row["Bresenham"]
    fastest = min(present, key=lambda name: row[name]["cpu_time"])
    bound = ours.get("bound", ours["bresenhamBytesMoved"] / ours["pointBytesMoved"])
    return {
        "peers": {name: ours["cpu_time"] / row[name]["cpu_time"] for name in present},
        "fastest": fastest,
        "ratio": ours["cpu_time"] / row[fastest]["cpu_time"],
        "bound": bound,
        "goal": goal_of(bound),
        "moved": ours["bresenhamBytesMoved"] / (ours["cpu_time"] * 1e-9),
        "spread": ours.get("spread"),
    }


def print_summary(path, avx2_path=None):
    """The tables of docs/performance.md: every shape with its peers at the
    chosen level and ours over the fastest peer at each level, the cases
    above their goal, the threads and the memory, from one run."""
    report = json.load(open(path))
    context = report.get("context", {})
    _, sweep, memory, _, shapes, threads, _, residence, level = read_report(path)
    levels = [(level, shapes)]
    if avx2_path:
        avx2 = read_report(avx2_path)
        levels.append((avx2[8], avx2[4]))
    print(f"Run of {context.get('date', '')}: {context.get('num_cpus', '?')} CPUs at "
          f"{context.get('mhz_per_cpu', '?')} MHz, load average "
          f"{', '.join(f'{x:.1f}' for x in context.get('load_avg', []))} at the start; "
          f"levels: {', '.join(name for name, _ in levels)}.")
    print()
    print_memory(memory)
    copy = memory.get(("Copy", 1))
    above, allowed = [], []
    counts = collections.Counter()
    for shape, title in SHAPES:
        cases = shapes.get(shape)
        if not cases:
            continue
        peers = [(name, label) for name, label in PEERS
                 if any(name in row for row in cases.values())]
        print()
        print(f"{title}: ours / each peer at the {level} level, ours / the fastest peer at "
              "each level (CPU time, one thread)")
        print()
        header = ["source -> destination"] + [label for _, label in peers] + ["fastest"]
        header += [f"/ fastest, {name}" for name, _ in levels] + ["bound", "goal"]
        rows = []
        for key, row in cases.items():
            first = judged(row)
            if first is None:
                continue
            cells = [case_label(key)]
            cells += [f"{first['peers'][name]:.2f}" if name in first["peers"] else "—"
                      for name, _ in peers]
            cells.append(PEER_LABELS[first["fastest"]])
            for name, level_shapes in levels:
                this = judged(level_shapes.get(shape, {}).get(key, {}))
                if this is None:
                    cells.append("")
                    continue
                counts[(name, "all")] += 1
                met = this["ratio"] <= this["goal"]
                counts[(name, "met")] += met
                cells.append(f"{this['ratio']:.2f}" if met else f"**{this['ratio']:.2f}**")
                if not met:
                    above.append((title, key, name, this))
                elif this["ratio"] > 1.0:
                    allowed.append((title, key, name, this))
            cells += [f"{first['bound']:.2f}", f"{first['goal']:.2f}"]
            rows.append(cells)
        table(header, rows)
    print()
    for name, _ in levels:
        print(f"{name}: {counts[(name, 'met')]} of {counts[(name, 'all')]} cases at or below "
              "their goal.")
    if above:
        print()
        print("Above their goal (ours / the fastest peer, the goal, the bytes ours moves per CPU "
              "second against the one-thread copy of the same run, and how far apart our runs "
              "before and after the peers lie):")
        print()
        rows = [[title, case_label(key), name, f"{this['ratio']:.2f}", f"{this['goal']:.2f}",
                 PEER_LABELS[this["fastest"]],
                 gigabytes(this["moved"]) + (f" ({this['moved'] / copy:.0%})" if copy else ""),
                 f"{this['spread']:.0%}" if this["spread"] is not None else ""]
                for title, key, name, this in above]
        table(["shape", "source -> destination", "level", "/ fastest", "goal", "fastest peer",
               "GB/s moved (of copy)", "ours' two runs apart"], rows)
    if allowed:
        print()
        print("Above 1.00 but within their goal, the bound allowing it:")
        print()
        rows = [[title, case_label(key), name, f"{this['ratio']:.2f}", f"{this['bound']:.2f}",
                 PEER_LABELS[this["fastest"]]] for title, key, name, this in allowed]
        table(["shape", "source -> destination", "level", "/ fastest", "bound", "fastest peer"],
              rows)
    for name, level_shapes in levels:
        level_residence = residence if name == level else read_report(avx2_path)[7]
        print_source_residence(level_shapes, level_residence, name)
    print_threads(threads, memory)
    print_sweep(sweep)


def main(path, avx2_path=None):
    planes, sweep, memory, write_limit, shapes, threads, call_cost, residence, level = \
        read_report(path)
    print_planes(planes, sweep)
    print_call_cost(call_cost)
    print()
    print_memory(memory)
    print_shapes(shapes, memory, level)
    print_source_residence(shapes, residence, level)
    print_threads(threads, memory)
    print_write_limit(write_limit)
    if avx2_path:
        # The shapes, the round trips, the fixed cost and the write limit
        # again in a process of their own at the AVX2 level, with libyuv's
        # AVX-512 paths off, against the first process's copy bandwidth.
        (_, avx2_sweep, _, avx2_write_limit, avx2_shapes, _, avx2_call_cost, avx2_residence,
         avx2_level) = read_report(avx2_path)
        print()
        print(f"At the {avx2_level} level (BRESENHAM_SCALER_SIMD=avx2, in a process of its own), "
              "libyuv's AVX-512 paths off:")
        print_sweep(avx2_sweep)
        print_call_cost(avx2_call_cost)
        print_shapes(avx2_shapes, memory, avx2_level)
        print_source_residence(avx2_shapes, avx2_residence, avx2_level)
        print_write_limit(avx2_write_limit)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--summary"]:
        # The tables of docs/performance.md, from the JSON that
        # BENCH_JSON_DIR keeps: bench-table.py --summary FIRST [AVX2]
        print_summary(*sys.argv[2:4])
    else:
        main(*sys.argv[1:3])
