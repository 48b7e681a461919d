#!/usr/bin/python3
"""--measures and Butteraugli, end to end on the real scale-survey binary.

    measures_e2e.py SURVEY DATA_DIR [unittest arguments]

Butteraugli's figures are checked against libjxl's own command,
butteraugli_main (Debian's libjxl-devtools), on round trips written out as
PNG: those of OpenCV's methods made again by OpenCV's Python binding, and
Bresenham's taken from the report's views of an input small enough to be
shown whole.
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import cv2

SURVEY, DATA = (os.path.realpath(a) for a in sys.argv[1:3])
del sys.argv[1:3]
COFFEE = os.path.join(DATA, "coffee.jpg")
LEADING = "image,width,height,method,scale,scaled_width,scaled_height"
INTERPOLATIONS = {"cv-nearest": cv2.INTER_NEAREST, "cv-area": cv2.INTER_AREA, "cv-cubic": cv2.INTER_CUBIC}


def scaled_size(width, height, scale):
    unrounded = width * scale // 100
    return max(4, 4 * ((unrounded + 1) // 4)), max(1, height * scale // 100)


def read_rows(folder):
    with open(os.path.join(folder, "results.csv"), newline="") as f:
        return list(csv.DictReader(f))


def header_of(folder):
    with open(os.path.join(folder, "results.csv")) as f:
        return f.readline().rstrip("\n")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def butteraugli_main(original, distorted):
    """libjxl's max-norm distance and 3-norm, at the library's default intensity target."""
    result = subprocess.run(["butteraugli_main", original, distorted, "--intensity_target", "255"],
                            capture_output=True, text=True, check=True)
    lines = result.stdout.split("\n")
    return float(lines[0]), float(re.match(r"3-norm: (\S+)", lines[1]).group(1))


class SurveyCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="scale-survey-measures-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def survey(self, *args, status=0):
        result = subprocess.run([SURVEY, *args], capture_output=True, text=True)
        self.assertEqual(result.returncode, status, result.stderr)
        return result


class Butteraugli(SurveyCase):
    def assert_matches_butteraugli_main(self, row, original_png, round_trip_png):
        expected_max, expected_3norm = butteraugli_main(original_png, round_trip_png)
        where = f"{row['image']} {row['method']} {row['scale']}"
        self.assertGreater(expected_max, 0, where)
        self.assertLessEqual(abs(float(row["butteraugli"]) - expected_max), 1e-4 * expected_max, where)
        self.assertLessEqual(abs(float(row["butteraugli_3norm"]) - expected_3norm),
                             1e-4 * expected_3norm, where)

    def test_distances_are_those_of_butteraugli_main(self):
        zoneplate = "pattern:zoneplate:160x120"  # under the views' crop: shown whole
        out = self.path("out")
        self.survey("--quiet", "--measures", "butteraugli", "--methods", "bresenham,cv-area,cv-cubic,cv-nearest",
                    "--scales", "7,33,150", "--views", "7,33,150", "--out", out, COFFEE, zoneplate)
        self.assertEqual(header_of(out), LEADING + ",butteraugli,butteraugli_3norm")
        rows = read_rows(out)
        self.assertEqual(len(rows), 2 * 4 * 3)
        original = cv2.imread(COFFEE, cv2.IMREAD_COLOR)
        height, width = original.shape[:2]
        original_png = self.path("original.png")
        cv2.imwrite(original_png, original)
        checked = 0
        for row in rows:
            if row["image"] != COFFEE or row["method"] == "bresenham":
                continue
            method, scale = row["method"], int(row["scale"])
            small = cv2.resize(original, scaled_size(width, height, scale), interpolation=INTERPOLATIONS[method])
            back = cv2.resize(small, (width, height), interpolation=INTERPOLATIONS[method])
            round_trip_png = self.path(f"{method}-{scale}.png")
            cv2.imwrite(round_trip_png, back)
            self.assert_matches_butteraugli_main(row, original_png, round_trip_png)
            checked += 1
        for row in rows:
            if row["image"] != zoneplate or row["method"] != "bresenham":
                continue
            views = os.path.join(out, "views", "2")
            self.assert_matches_butteraugli_main(row, os.path.join(views, "original.png"),
                                                 os.path.join(views, f"bresenham-{row['scale']}.png"))
            checked += 1
        self.assertEqual(checked, 3 * 3 + 3)

    def test_an_image_under_8_pixels_has_no_distance(self):
        out = self.path("out")
        self.survey("--quiet", "--measures", "butteraugli,sad", "--methods", "cv-area", "--scales", "50,200",
                    "--out", out, "pattern:checker:7x40", "pattern:checker:8x8")
        rows = read_rows(out)
        self.assertEqual([(r["butteraugli"], r["butteraugli_3norm"]) for r in rows[:2]], [("", "")] * 2)
        # 8 x 8 at 200 % comes back exact.
        self.assertEqual([float(r["butteraugli"]) > 0 for r in rows[2:]], [True, False], rows)
        self.assertEqual([r["sad"] for r in rows[2:]][1], "0")

    def test_same_figures_for_any_jobs_and_sharding(self):
        args = ["--quiet", "--measures", "butteraugli,psnr", "--methods", "bresenham,cv-linear,yuv-box",
                "--scales", "9,40,101,230"]
        inputs = ["pattern:zoneplate:96x64", "pattern:checker:32x24"]
        one, two = self.path("one"), self.path("two")
        self.survey(*args, "--jobs", "1", "--out", one, *inputs)
        self.survey(*args, "--jobs", "2", "--out", two, *inputs)
        self.assertEqual(read_bytes(os.path.join(one, "results.csv")), read_bytes(os.path.join(two, "results.csv")))
        shards = [self.path(f"shard{k}") for k in range(3)]
        for k, shard in enumerate(shards):
            self.survey(*args, "--jobs", "2", "--shard", f"{k}/3", "--out", shard, *inputs)
        merged = self.path("merged")
        self.survey("merge", "--out", merged, *shards)
        for name in ("results.csv", "summary.md"):
            self.assertEqual(read_bytes(os.path.join(one, name)), read_bytes(os.path.join(merged, name)), name)
        self.assertTrue(os.path.exists(os.path.join(merged, "report.html")))

        # A shard of the same survey that measured other columns is refused.
        other = self.path("other")
        self.survey(*[a if a != "butteraugli,psnr" else "psnr" for a in args], "--shard", "2/3",
                    "--out", other, *inputs)
        result = self.survey("merge", "--out", self.path("refused"), shards[0], shards[1], other, status=2)
        self.assertIn("measured other columns", result.stderr)
        self.assertFalse(os.path.exists(self.path("refused", "results.csv")))

    def test_progress_says_what_butteraugli_costs(self):
        result = self.survey("--measures", "butteraugli", "--methods", "cv-area", "--scales", "20,50",
                             "--out", self.path("out"), "pattern:zoneplate:64x64")
        self.assertRegex(result.stderr, r"butteraugli costs about [\d.]+ s of one thread per megapixel")
        self.assertRegex(result.stderr, r"butteraugli took [\d.]+ s of one thread per item .* over 2 items")
        quiet = self.survey("--quiet", "--measures", "butteraugli", "--methods", "cv-area", "--scales", "20,50",
                            "--out", self.path("quiet"), "pattern:zoneplate:64x64")
        self.assertEqual(quiet.stderr, "")


class ChosenMeasures(SurveyCase):
    def test_columns_come_in_a_fixed_order_with_a_summary_and_plots_of_them(self):
        args = ["--quiet", "--methods", "bresenham,cv-area", "--scales", "20,100,250"]
        inputs = ["pattern:zoneplate:64x48"]
        chosen, default = self.path("chosen"), self.path("default")
        self.survey(*args, "--measures", "butteraugli,psnr", "--out", chosen, *inputs)
        self.survey(*args, "--out", default, *inputs)
        self.assertEqual(header_of(chosen), LEADING + ",psnr,butteraugli,butteraugli_3norm")
        for mine, theirs in zip(read_rows(chosen), read_rows(default)):
            self.assertEqual([mine[c] for c in LEADING.split(",") + ["psnr"]],
                             [theirs[c] for c in LEADING.split(",") + ["psnr"]])
        with open(os.path.join(chosen, "summary.md")) as f:
            summary = f.read()
        headings = re.findall(r"(?m)^## (.*)$", summary)
        self.assertEqual(headings, ["Mean PSNR (dB)", "Mean Butteraugli distance (max-norm)",
                                    "Mean Butteraugli 3-norm", "Bresenham against each method"])
        self.assertIn("| against | Bresenham better | equal | Bresenham worse |", summary)
        self.assertIn("worse `psnr`", summary)
        files = set(os.listdir(chosen))
        self.assertLessEqual({"psnr.png", "butteraugli.png", "butteraugli_3norm.png", "report.html"}, files)
        self.assertNotIn("ssim.png", files)

    def test_unknown_or_repeated_measure_is_a_usage_error(self):
        cases = [["--measures", m] for m in ("vmaf", "psnr,vmaf", "psnr,psnr", "", "psnr,", "butteraugli_3norm")]
        cases += [["--views", v] for v in ("0,10", "10,500", "1-")]
        for args in cases:
            with self.subTest(args=args):
                out = self.path("out")
                result = self.survey(*args, "--out", out, COFFEE, status=2)
                self.assertIn("Usage:", result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main(verbosity=2)
