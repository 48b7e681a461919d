#!/usr/bin/python3
"""End-to-end checks of the real scale-survey binary.

    survey_e2e.py SURVEY SCALE_COMPARE DATA_DIR WITH_XVFB [unittest arguments]

Measures are checked against independent code: OpenCV's Python binding for
the round trips of the cv-* methods, NumPy for the differences and
scikit-image for SSIM; Bresenham's totals against scale-compare's report.
"""
import csv
import io
import json
import os
import pty
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import cv2
import numpy as np
from skimage.metrics import structural_similarity

SURVEY, SCALE_COMPARE, DATA, WITH_XVFB = (os.path.realpath(a) for a in sys.argv[1:5])
del sys.argv[1:5]
PHOTOS = sorted(os.path.join(DATA, name) for name in os.listdir(DATA) if name.endswith(".jpg"))
COFFEE = os.path.join(DATA, "coffee.jpg")
HEADER = "image,width,height,method,scale,scaled_width,scaled_height,sad,mae,max_error,psnr,ssim"
INTERPOLATIONS = {
    "cv-nearest": cv2.INTER_NEAREST, "cv-nearest-exact": cv2.INTER_NEAREST_EXACT,
    "cv-linear": cv2.INTER_LINEAR, "cv-linear-exact": cv2.INTER_LINEAR_EXACT,
    "cv-area": cv2.INTER_AREA, "cv-cubic": cv2.INTER_CUBIC, "cv-lanczos4": cv2.INTER_LANCZOS4,
}


def survey(*args, cwd=None, **kwargs):
    return subprocess.run([SURVEY, *args], cwd=cwd, capture_output=True, text=True, **kwargs)


def read_rows(folder):
    with open(os.path.join(folder, "results.csv"), newline="") as f:
        return list(csv.DictReader(f))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def small_files(limit):
    """A preexec_fn under which files cannot grow past `limit` bytes: a full disk."""
    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limited


def journal_records(path):
    """The item indices of a journal's whole records, read by its framing
    (ITEM LENGTH HASH, then LENGTH bytes), and whether bytes follow them."""
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\n", 2)
    if len(lines) < 3:
        return [], bool(data)
    rest, items = lines[2], []
    while rest:
        head, newline, after = rest.partition(b"\n")
        fields = head.split()
        if not newline or len(fields) != 3 or len(after) < int(fields[1]):
            return items, True
        items.append(int(fields[0]))
        rest = after[int(fields[1]):]
    return items, False


def scaled_size(width, height, scale):
    unrounded = width * scale // 100
    return max(4, 4 * ((unrounded + 1) // 4)), max(1, height * scale // 100)


class SurveyCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="scale-survey-e2e-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def run_ok(self, *args, status=0):
        result = survey(*args)
        self.assertEqual(result.returncode, status, result.stderr)
        return result


class AgainstScaleCompare(SurveyCase):
    """sad of bresenham and cv-nearest equals scale-compare's totals, line by line."""

    def test_whole_sweeps_of_the_shipped_photos(self):
        for photo in PHOTOS:
            with self.subTest(photo=os.path.basename(photo)):
                run = self.path(os.path.basename(photo) + ".run")
                os.makedirs(run)
                shutil.copy(photo, os.path.join(run, "mexico.jpg"))
                env = dict(os.environ, XDG_RUNTIME_DIR=run, ASAN_OPTIONS="detect_leaks=0")
                compare = subprocess.run([WITH_XVFB, SCALE_COMPARE], cwd=run, env=env,
                                         capture_output=True, text=True)
                self.assertEqual(compare.returncode, 0, compare.stderr)
                with open(os.path.join(run, "comparison.txt")) as f:
                    report = f.read().splitlines()[1:]
                self.assertEqual(len(report), 499)

                out = self.path(os.path.basename(photo) + ".survey")
                self.run_ok("--quiet", "--methods", "bresenham,cv-nearest", "--out", out, photo)
                rows = read_rows(out)
                self.assertEqual(len(rows), 2 * 499)
                for scale, line in enumerate(report, start=1):
                    fields = line.split("\t")
                    bresenham, nearest = rows[scale - 1], rows[499 + scale - 1]
                    self.assertEqual((bresenham["method"], bresenham["scale"]), ("bresenham", str(scale)))
                    self.assertEqual((nearest["method"], nearest["scale"]), ("cv-nearest", str(scale)))
                    self.assertEqual(fields[1], " Bresenham: " + bresenham["sad"], line)
                    self.assertEqual(fields[2], " CVResize: " + nearest["sad"], line)


class Measures(SurveyCase):
    """Every measure of the cv-* rows against NumPy, OpenCV and scikit-image."""

    def check_row(self, row, original):
        height, width = original.shape[:2]
        method, scale = row["method"], int(row["scale"])
        self.assertEqual((int(row["width"]), int(row["height"])), (width, height))
        size = scaled_size(width, height, scale)
        self.assertEqual((int(row["scaled_width"]), int(row["scaled_height"])), size)
        small = cv2.resize(original, size, interpolation=INTERPOLATIONS[method])
        back = cv2.resize(small, (width, height), interpolation=INTERPOLATIONS[method])
        difference = np.abs(original.astype(np.int64) - back.astype(np.int64))
        where = f"{row['image']} {method} {scale}"
        self.assertEqual(int(row["sad"]), int(difference.sum()), where)
        self.assertEqual(row["mae"], "%.6f" % (difference.sum() / difference.size), where)
        self.assertEqual(int(row["max_error"]), int(difference.max()), where)
        mse = float((difference ** 2).mean())
        if mse == 0:
            self.assertEqual(row["psnr"], "inf", where)
        else:
            self.assertAlmostEqual(float(row["psnr"]), 10 * np.log10(255 ** 2 / mse), delta=6e-5,
                                   msg=where)
        if min(width, height) < 11:
            self.assertEqual(row["ssim"], "", where)
            return
        ssim = structural_similarity(original, back, gaussian_weights=True, sigma=1.5,
                                     use_sample_covariance=False, data_range=255, channel_axis=2)
        # Six decimals, within one unit of the last.
        self.assertLessEqual(abs(float(row["ssim"]) - ssim), 1.5e-6, where)
        if mse == 0:
            self.assertEqual(row["ssim"], "1.000000", where)

    def test_measures_match_independent_code(self):
        inputs = [COFFEE, "pattern:zoneplate:203x157", "pattern:checker:10x40"]
        methods = "cv-nearest,cv-linear,cv-area,cv-cubic,bresenham"
        out = self.path("out")
        self.run_ok("--quiet", "--methods", methods, "--scales", "3,33,50,100,101,233,499",
                    "--out", out, *inputs)
        rows = read_rows(out)
        self.assertEqual(len(rows), 3 * 5 * 7)
        originals = {COFFEE: cv2.imread(COFFEE, cv2.IMREAD_COLOR)}
        for name in inputs[1:]:
            rows_of = [r for r in rows if r["image"] == name]
            self.assertEqual(len(rows_of), 35)
        checked = 0
        for row in rows:
            if row["image"] != COFFEE or row["method"] == "bresenham":
                continue
            self.check_row(row, originals[COFFEE])
            checked += 1
        self.assertEqual(checked, 4 * 7)
        exact = [r for r in rows if r["scale"] == "100" and r["image"] == COFFEE]
        self.assertTrue(all(r["psnr"] == "inf" and r["ssim"] == "1.000000" for r in exact), exact)

    def test_patterns_match_independent_code(self):
        # The patterns are checked through their own pixels, read back from
        # a round trip at 100 %, which is exact for widths of multiples of 4.
        for pattern, width, height in (("zoneplate", 64, 48), ("checker", 8, 40)):
            name = f"pattern:{pattern}:{width}x{height}"
            out = self.path(pattern)
            self.run_ok("--quiet", "--methods", "cv-linear,cv-area", "--scales", "25,60,100,180",
                        "--out", out, name)
            rows = read_rows(out)
            self.assertEqual(len(rows), 8)
            if pattern == "checker":
                image = np.where((np.add.outer(np.arange(height), np.arange(width)) & 1) == 1, 255, 0)
            else:
                y, x = np.mgrid[0:height, 0:width]
                r2 = (x - (width - 1) / 2) ** 2 + (y - (height - 1) / 2) ** 2
                image = np.floor(127.5 + 127.5 * np.cos(np.pi * r2 / max(width, height)) + 0.5)
            image = np.repeat(image.astype(np.uint8)[:, :, None], 3, axis=2)
            for row in rows:
                self.check_row(row, image)


class Sharding(SurveyCase):
    ARGS = ["--quiet", "--methods", "bresenham,cv-linear,yuv-box,cv-nearest",
            "--scales", "1-12,99-101,250"]

    def inputs(self):
        return [COFFEE, "pattern:zoneplate:96x64"]

    def test_jobs_and_shards_give_the_same_files(self):
        one, two = self.path("one"), self.path("two")
        self.run_ok(*self.ARGS, "--jobs", "1", "--out", one, *self.inputs())
        self.run_ok(*self.ARGS, "--jobs", "2", "--out", two, *self.inputs())
        for name in ("results.csv", "summary.md", "survey.json"):
            self.assertEqual(read_bytes(os.path.join(one, name)), read_bytes(os.path.join(two, name)), name)
        self.assertEqual(len(read_rows(one)), 2 * 4 * 16)

        shards = []
        for k in range(3):
            shard = self.path(f"shard{k}")
            self.run_ok(*self.ARGS, "--jobs", "2", "--shard", f"{k}/3", "--out", shard, *self.inputs())
            shards.append(shard)
        merged = self.path("merged")
        # Shards in any order.
        self.run_ok("merge", "--out", merged, shards[2], shards[0], shards[1])
        for name in ("results.csv", "summary.md"):
            self.assertEqual(read_bytes(os.path.join(one, name)), read_bytes(os.path.join(merged, name)), name)
        for name in ("psnr.png", "ssim.png", "contact-sheet.png"):
            self.assertGreater(os.path.getsize(os.path.join(merged, name)), 1000, name)
        # Each shard holds every third item of the canonical order.
        whole = read_rows(one)
        for k, shard in enumerate(shards):
            self.assertEqual(read_rows(shard), whole[k::3])
        # A shard and the merge are finished surveys: resumed, they do nothing.
        for args in (["--shard", "1/3", "--out", shards[1]], ["--out", merged]):
            result = self.run_ok(*self.ARGS, "--resume", *args, *self.inputs())
            self.assertIn("is complete: nothing was run", result.stderr)

    def test_merge_refuses_shards_that_do_not_make_one_survey(self):
        shards = []
        for k in range(3):
            shard = self.path(f"shard{k}")
            self.run_ok(*self.ARGS, "--shard", f"{k}/3", "--out", shard, *self.inputs())
            shards.append(shard)
        other = self.path("other")
        self.run_ok("--quiet", "--methods", "cv-area", "--scales", "50", "--shard", "2/3",
                    "--out", other, COFFEE)
        unfinished = self.path("unfinished")
        shutil.copytree(shards[2], unfinished)
        os.remove(os.path.join(unfinished, "survey.json"))
        journal_only = self.path("journal-only")
        subprocess.run([SURVEY, *self.ARGS, "--shard", "2/3", "--out", journal_only, *self.inputs()],
                       capture_output=True, preexec_fn=small_files(3000))
        self.assertEqual(os.listdir(journal_only), ["journal"])
        cases = {
            "missing": ([shards[0], shards[1]], "missing: 2/3"),
            "repeated": ([shards[0], shards[1], shards[1], shards[2]], "given twice"),
            "another survey": ([shards[0], shards[1], other], "another survey"),
            "unfinished": ([shards[0], shards[1], unfinished], "survey.json"),
            "only a journal": ([shards[0], shards[1], journal_only], "only the journal of an unfinished run"),
            "not a folder of a survey": ([shards[0], shards[1], self.path("nowhere")], "nowhere"),
        }
        for label, (given, message) in cases.items():
            with self.subTest(label):
                out = self.path("merged-" + label.replace(" ", "-"))
                result = survey("merge", "--out", out, *given)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, "results.csv")))

    def test_merge_leaves_out_an_input_it_cannot_reach_from_the_sheet(self):
        photo = self.path("photo.jpg")
        shutil.copy(COFFEE, photo)
        shards = []
        for k in range(2):
            shard = self.path(f"shard{k}")
            self.run_ok(*self.ARGS, "--shard", f"{k}/2", "--out", shard, photo, "pattern:checker:32x32")
            shards.append(shard)
        whole = self.path("whole")
        self.run_ok(*self.ARGS, "--out", whole, photo, "pattern:checker:32x32")
        os.remove(photo)
        merged = self.path("merged")
        result = self.run_ok("merge", "--out", merged, *shards)
        self.assertIn(photo, result.stderr)
        self.assertIn("contact sheet", result.stderr)
        self.assertEqual(read_bytes(os.path.join(whole, "results.csv")),
                         read_bytes(os.path.join(merged, "results.csv")))
        self.assertTrue(os.path.exists(os.path.join(merged, "contact-sheet.png")))


class Inputs(SurveyCase):
    def test_folder_input_takes_image_files_by_name(self):
        folder = self.path("photos")
        os.makedirs(os.path.join(folder, "nested"))
        shutil.copy(COFFEE, os.path.join(folder, "b.jpg"))
        cv2.imwrite(os.path.join(folder, "a.png"), cv2.imread(COFFEE)[:50, :60])
        shutil.copy(COFFEE, os.path.join(folder, "nested", "c.jpg"))
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("not an image\n")
        out = self.path("out")
        self.run_ok("--quiet", "--methods", "cv-area", "--scales", "50", "--out", out,
                    folder, "pattern:checker:16x16")
        images = [row["image"] for row in read_rows(out)]
        self.assertEqual(images, [os.path.join(folder, "a.png"), os.path.join(folder, "b.jpg"),
                                  "pattern:checker:16x16"])
        with open(os.path.join(out, "survey.json")) as f:
            self.assertEqual(json.load(f)["inputs"], images)

    def test_unreadable_input_is_named_and_skipped(self):
        broken = self.path("broken.jpg")
        with open(broken, "w") as f:
            f.write("not a JPEG\n")
        missing = self.path("missing.png")
        out = self.path("out")
        result = survey("--methods", "cv-area,bresenham", "--scales", "10,50", "--out", out,
                        broken, COFFEE, missing, "pattern:zoneplate:32x32")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(broken, result.stderr)
        self.assertIn(missing, result.stderr)
        rows = read_rows(out)
        self.assertEqual(sorted({row["image"] for row in rows}), sorted([COFFEE, "pattern:zoneplate:32x32"]))
        self.assertEqual(len(rows), 8)
        for name in ("summary.md", "psnr.png", "ssim.png", "contact-sheet.png", "survey.json"):
            self.assertTrue(os.path.exists(os.path.join(out, name)), name)
        with open(os.path.join(out, "summary.md")) as f:
            summary = f.read()
        self.assertIn("| cv-area |", summary)
        self.assertIn("Bresenham smaller", summary)

    def test_usage_errors_write_nothing(self):
        cases = {
            "unknown method": ["--methods", "bicubic", COFFEE],
            "scale 0": ["--scales", "0-10", COFFEE],
            "scale 500": ["--scales", "499,500", COFFEE],
            "bad list": ["--scales", "1-", COFFEE],
            "bad shard": ["--shard", "3/3", COFFEE],
            "shard of 0": ["--shard", "0/0", COFFEE],
            "no input": [],
            "bad pattern": ["pattern:plaid:4x4"],
            "jobs 0": ["--jobs", "0", COFFEE],
            "unknown option": ["--fast", COFFEE],
            "merge without shards": ["merge", "--out", "x"],
        }
        for label, args in cases.items():
            with self.subTest(label):
                out = self.path("out-" + label.replace(" ", "-"))
                result = survey("--out", out, *args) if args[:1] != ["merge"] else survey(*args, cwd=self.work)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("Usage:", result.stderr)
                self.assertFalse(os.path.exists(out))
        self.assertEqual(os.listdir(self.work), [])


class Robustness(SurveyCase):
    def test_progress_lines_bar_and_quiet(self):
        args = ["--methods", "cv-area", "--scales", "10,20", COFFEE, "pattern:checker:16x16"]
        lines = survey("--out", self.path("lines"), *args)
        self.assertEqual(lines.returncode, 0)
        self.assertEqual(len(lines.stderr.splitlines()), 2, lines.stderr)
        self.assertIn("input 2/2", lines.stderr)
        quiet = survey("--quiet", "--out", self.path("quiet"), *args)
        self.assertEqual(quiet.stderr, "")
        # At 100 % every method's SSIM is 1: a plot of one value, of which
        # gnuplot would warn.
        alike = survey("--quiet", "--methods", "cv-area,bresenham", "--scales", "100",
                       "--out", self.path("alike"), COFFEE)
        self.assertEqual((alike.returncode, alike.stderr), (0, ""))
        self.assertTrue(os.path.getsize(self.path("alike", "ssim.png")) > 0)

        leader, follower = pty.openpty()
        process = subprocess.Popen([SURVEY, "--out", self.path("bar"), *args],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=follower)
        os.close(follower)
        output = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:
                break
            if not chunk:
                break
            output += chunk
        self.assertEqual(process.wait(), 0)
        os.close(leader)
        self.assertIn(b"\r[", output)
        self.assertIn(b"4/4 items", output)
        self.assertIn(b"left", output)

    def test_interrupted_run_leaves_no_results_that_look_complete(self):
        out = self.path("out")
        os.makedirs(out)
        with open(os.path.join(out, "results.csv"), "w") as f:
            f.write("an earlier run's results\n")
        process = subprocess.Popen([SURVEY, "--quiet", "--jobs", "1", "--out", out, COFFEE],
                                   stderr=subprocess.DEVNULL)
        journal = os.path.join(out, "journal")
        deadline = time.time() + 30
        while time.time() < deadline:
            if os.path.exists(journal) and os.path.getsize(journal) > 10000:
                break
            time.sleep(0.02)
        process.kill()
        process.wait()
        with open(os.path.join(out, "results.csv")) as f:
            self.assertEqual(f.read(), "an earlier run's results\n")
        self.assertFalse(os.path.exists(os.path.join(out, "survey.json")))

    def test_full_disk_is_a_message_and_status_1_and_a_later_resume_completes(self):
        # A part of the photograph keeps the runs short under the sanitizers.
        photo = self.path("photo.png")
        cv2.imwrite(photo, cv2.imread(COFFEE)[150:250, 225:375])
        args = ["--quiet", "--methods", "cv-area,bresenham", "--scales", "1-300", photo]
        whole = self.path("whole")
        self.run_ok(*args, "--out", whole)
        for jobs in ("1", "2"):
            with self.subTest(jobs=jobs):
                out = self.path("out" + jobs)
                result = subprocess.run([SURVEY, *args, "--jobs", jobs, "--out", out],
                                        capture_output=True, text=True, preexec_fn=small_files(20000))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("cannot write " + os.path.join(out, "journal"), result.stderr)
                self.assertIn("--resume", result.stderr)
                self.assertEqual(os.listdir(out), ["journal"])
                self.assertGreater(len(journal_records(os.path.join(out, "journal"))[0]), 10)
                resumed = self.run_ok(*args, "--jobs", jobs, "--resume", "--out", out)
                self.assertIn("done before; resuming", resumed.stderr)
                for name in ("results.csv", "summary.md", "survey.json", "contact-sheet.png"):
                    self.assertEqual(read_bytes(os.path.join(whole, name)),
                                     read_bytes(os.path.join(out, name)), name)
                self.assertFalse(os.path.exists(os.path.join(out, "journal")))


class Resuming(SurveyCase):
    """Interrupted runs resumed from their journal give the files of an
    uninterrupted run, byte for byte."""

    FILES = ("results.csv", "summary.md", "survey.json", "contact-sheet.png")

    @classmethod
    def setUpClass(cls):
        cls.inputs_dir = tempfile.mkdtemp(prefix="scale-survey-e2e-inputs-")
        # An input that cannot be read comes first, so that a resumed run
        # must know it failed before.
        cls.broken = os.path.join(cls.inputs_dir, "broken.jpg")
        with open(cls.broken, "w") as f:
            f.write("not a JPEG\n")
        # A part of the photograph keeps the many runs short under the sanitizers.
        cls.photo = os.path.join(cls.inputs_dir, "photo.png")
        cv2.imwrite(cls.photo, cv2.imread(COFFEE)[150:250, 225:375])
        cls.inputs = [cls.broken, cls.photo, "pattern:checker:64x48"]
        cls.whole = os.path.join(cls.inputs_dir, "whole")
        result = survey("--quiet", *cls.args(cls, cls.whole, 2))
        assert result.returncode == 1, result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.inputs_dir, True)

    def args(self, out, jobs, *more, methods="bresenham,cv-nearest"):
        return ["--methods", methods, "--jobs", str(jobs), "--out", out, *more, *self.inputs]

    def assert_whole(self, out):
        for name in self.FILES:
            self.assertEqual(read_bytes(os.path.join(self.whole, name)),
                             read_bytes(os.path.join(out, name)), name)
        self.assertFalse(os.path.exists(os.path.join(out, "journal")))

    def interrupt(self, args, out, point, sig):
        """Runs the survey and sends `sig` once point(out) holds; its status and stderr."""
        # The survey runs niced, so that on a loaded machine this process
        # still looks often enough to catch the short final writes.
        process = subprocess.Popen([SURVEY, *args], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True,
                                   preexec_fn=lambda: os.nice(10))
        deadline = time.time() + 300
        while process.poll() is None and not point(out) and time.time() < deadline:
            time.sleep(0.005)
        self.assertIsNone(process.poll(), "the run ended before it could be interrupted")
        process.send_signal(sig)
        _, stderr = process.communicate()
        return process.returncode, stderr

    def points(self):
        def journaled(out):
            journal = os.path.join(out, "journal")
            return len(journal_records(journal)[0]) if os.path.exists(journal) else 0
        total = len(read_rows(self.whole))
        return {
            "early": lambda out: journaled(out) > 0,
            "mid-way": lambda out: journaled(out) > total // 2,
            # Every item journaled: what is left is results.csv, the reports
            # and the manifest.
            "final writes": lambda out: journaled(out) >= total
            or os.path.exists(os.path.join(out, "results.csv")),
        }

    def test_killed_and_stopped_runs_resume_to_the_same_files(self):
        statuses = {signal.SIGKILL: -signal.SIGKILL, signal.SIGTERM: 143, signal.SIGINT: 130}
        for sig, jobs in ((signal.SIGKILL, 1), (signal.SIGKILL, 2), (signal.SIGTERM, 1),
                          (signal.SIGTERM, 2), (signal.SIGINT, 1)):
            with self.subTest(signal=sig.name, jobs=jobs):
                out = self.path(f"{sig.name}-{jobs}")
                resume = []
                for label, point in self.points().items():
                    before, _ = journal_records(os.path.join(out, "journal")) \
                        if os.path.exists(os.path.join(out, "journal")) else ([], False)
                    status, stderr = self.interrupt(self.args(out, jobs, *resume), out, point, sig)
                    self.assertEqual(status, statuses[sig], f"{label}: {stderr}")
                    if before:
                        self.assertIn(f"{len(before):,} of ", stderr, label)
                        self.assertIn("done before; resuming", stderr, label)
                    items, torn = journal_records(os.path.join(out, "journal"))
                    self.assertEqual(items, sorted(set(items)), label)
                    self.assertEqual(items[:len(before)], before, label)
                    self.assertGreater(len(items), len(before) if label != "final writes" else 0, label)
                    if sig != signal.SIGKILL:
                        self.assertFalse(torn, f"{label}: a torn record after {sig.name}")
                        self.assertIn("with --resume", stderr, label)
                        self.assertIn(f"{len(items):,} of ", stderr, label)
                    self.assertFalse(os.path.exists(os.path.join(out, "survey.json")), label)
                    resume = ["--resume"]
                result = survey(*self.args(out, jobs, "--resume"), "--quiet")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("could not be read before", result.stderr)
                self.assert_whole(out)

    def stopped_run(self, name, jobs=2):
        out = self.path(name)
        status, stderr = self.interrupt(self.args(out, jobs), out, self.points()["mid-way"],
                                        signal.SIGTERM)
        self.assertEqual(status, 143, stderr)
        return out

    def test_a_torn_journal_resumes_to_the_same_files(self):
        stopped = self.stopped_run("stopped")
        journal = read_bytes(os.path.join(stopped, "journal"))
        seed = os.environ.get("SURVEY_TEST_SEED") or random.SystemRandom().randrange(1 << 30)
        chance = random.Random(seed)
        header = journal.index(b"\n", journal.index(b"\n") + 1) + 1
        cuts = {"in the header": chance.randrange(header)}
        for k in range(3):
            cuts[f"cut {k}"] = chance.randrange(header, len(journal))
        cuts["zeros after the cut"] = chance.randrange(header, len(journal))
        for number, (label, cut) in enumerate(cuts.items()):
            jobs = 1 + number % 2
            with self.subTest(label, at=cut, seed=seed, jobs=jobs):
                out = self.path(f"torn-{cut}-{jobs}")
                os.makedirs(out)
                tail = b"\0" * 512 if label == "zeros after the cut" else b""
                with open(os.path.join(out, "journal"), "wb") as f:
                    f.write(journal[:cut] + tail)
                result = survey(*self.args(out, jobs, "--resume"))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assert_whole(out)

    def test_journals_of_other_surveys_are_refused_with_nothing_overwritten(self):
        out = self.stopped_run("stopped")
        with open(os.path.join(out, "results.csv"), "w") as f:
            f.write("an earlier run's results\n")
        journal = os.path.join(out, "journal")
        original = read_bytes(journal)

        def another_version():
            magic, asked, records = original.split(b"\n", 2)
            with open(journal, "wb") as f:
                f.write(magic + b"\n" + asked.replace(b'"version":"', b'"version":"0.') + b"\n" + records)

        def changed_input():
            stat = os.stat(self.photo)
            os.utime(self.photo, ns=(stat.st_atime_ns, stat.st_mtime_ns + 1000))

        def not_a_journal():
            with open(journal, "wb") as f:
                f.write(b"PNG\n" + original)

        restore_photo = os.stat(self.photo)
        cases = {
            "methods": (self.args(out, 2, methods="bresenham,cv-area"), None,
                        "its methods are bresenham,cv-nearest, not bresenham,cv-area"),
            "scales": (self.args(out, 2, "--scales", "1-200,300"), None,
                       "its scales are 1-499, not 1-200,300"),
            "shard": (self.args(out, 2, "--shard", "1/2"), None, "its shard is 0/1, not 1/2"),
            "measures": (self.args(out, 2, "--measures", "sad,psnr"), None,
                         "its measures are sad,mae,max_error,psnr,ssim, not sad,psnr"),
            "inputs": (self.args(out, 2)[:-1], None, "it has 3 inputs, not 2"),
            "a changed input": (self.args(out, 2), changed_input, self.photo + " has changed since"),
            "another version": (self.args(out, 2), another_version, "another scale-survey (version 0."),
            "not a journal": (self.args(out, 2), not_a_journal, "is not a survey journal"),
        }
        for label, (args, change, message) in cases.items():
            with self.subTest(label):
                if change:
                    change()
                before = {name: read_bytes(os.path.join(out, name)) for name in os.listdir(out)}
                result = survey(*args, "--resume")
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertIn("nothing was changed", result.stderr)
                self.assertEqual({name: read_bytes(os.path.join(out, name)) for name in os.listdir(out)},
                                 before)
                with open(journal, "wb") as f:
                    f.write(original)
                os.utime(self.photo, ns=(restore_photo.st_atime_ns, restore_photo.st_mtime_ns))
        result = survey(*self.args(out, 1, "--resume"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assert_whole(out)

    def test_inputs_spelt_otherwise_are_the_same_inputs(self):
        """Relative, absolute or through a link: the same file is the same
        input, and the rows keep the names that the first run gave."""
        out = self.stopped_run("stopped")
        linked = os.path.join(self.work, "linked")
        os.symlink(self.inputs_dir, linked)
        relative = [os.path.relpath(self.broken, self.work),
                    os.path.join(".", "linked", ".", "photo.png"), self.inputs[2]]
        args = ["--methods", "bresenham,cv-nearest", "--jobs", "2", "--out", out, "--resume"]
        result = survey(*args, *relative, cwd=self.work)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assert_whole(out)
        # And the finished survey, asked again so spelt, is complete.
        result = survey(*args, *relative, cwd=self.work)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("is complete", result.stderr)
        # Another file of the same name is another input.
        other = os.path.join(self.work, "other")
        os.makedirs(other)
        shutil.copy2(self.photo, other)
        result = survey(*args, relative[0], os.path.join("other", "photo.png"), relative[2],
                        cwd=self.work)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(f"its input 2 is {self.photo}, not other/photo.png", result.stderr)

    def test_a_finished_survey_resumed_does_nothing_unless_it_differs(self):
        readable = self.inputs[1:]
        out = self.path("finished")
        def with_options(*more, methods="bresenham,cv-nearest", jobs="2"):
            return ["--methods", methods, "--jobs", jobs, "--out", out, *more, *readable]
        args = with_options()
        self.run_ok("--quiet", *args)

        def state():
            """Every path in `out` with its modification time and, for files, bytes."""
            found = {".": (os.stat(out).st_mtime_ns, None)}
            for folder, dirs, files in os.walk(out):
                for name in dirs + files:
                    path = os.path.join(folder, name)
                    found[os.path.relpath(path, out)] = (
                        os.stat(path).st_mtime_ns, read_bytes(path) if name in files else None)
            return found

        def touch_photo():
            stat = os.stat(self.photo)
            os.utime(self.photo, ns=(stat.st_atime_ns, stat.st_mtime_ns + 1000))

        finished = state()
        restore_photo = os.stat(self.photo)
        # (arguments, a change before, status, what it says)
        cases = {
            "the same arguments": (args, None, 0, f"the survey in {out} is complete: nothing was run"),
            "other --jobs": (with_options(jobs="1"), None, 0, "is complete"),
            "an input touched": (args, touch_photo, 2,
                                 self.photo + " has changed since (then "),
            "other methods": (with_options(methods="bresenham,cv-area"), None, 2,
                              "its methods are bresenham,cv-nearest, not bresenham,cv-area"),
            "another shard": (with_options("--shard", "0/2"), None, 2, "its shard is 0/1, not 0/2"),
            "other views": (with_options("--views", "50"), None, 2, "its report's views are at "),
        }
        for label, (run_args, change, status, message) in cases.items():
            with self.subTest(label):
                if change:
                    change()
                result = survey("--resume", *run_args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                if status == 2:
                    self.assertIn("nothing was changed", result.stderr)
                else:
                    self.assertIn("results.csv, contact-sheet.png, psnr.png, report.html, "
                                  "ssim.png, summary.md, views/ (", result.stderr)
                # Not one item computed: no progress, no journal, no file touched.
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertEqual(state(), finished)
                os.utime(self.photo, ns=(restore_photo.st_atime_ns, restore_photo.st_mtime_ns))

        # One that could not read an input says so again, with status 1.
        before = {name: os.stat(os.path.join(self.whole, name)).st_mtime_ns for name in self.FILES}
        result = survey("--resume", *self.args(self.whole, 1))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("is complete", result.stderr)
        self.assertIn(self.broken + " could not be read; left out", result.stderr)
        self.assertEqual({name: os.stat(os.path.join(self.whole, name)).st_mtime_ns
                          for name in self.FILES}, before)

        # A file it lists gone or changed: the survey is made again, whole.
        for name, change in (("summary.md", lambda path: open(path, "a").write("more\n")),
                             ("views/1/original.png", os.remove)):
            with self.subTest(f"{name} changed"):
                change(os.path.join(out, name))
                result = survey("--resume", "--quiet", *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"is not whole ({name} ", result.stderr)
                self.assertEqual({path: data for path, (_, data) in state().items()},
                                 {path: data for path, (_, data) in finished.items()})

    def test_without_resume_a_run_starts_afresh_and_says_so(self):
        out = self.stopped_run("stopped")
        records = len(journal_records(os.path.join(out, "journal"))[0])
        result = survey(*self.args(out, 2))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"replacing the journal of an unfinished run in {out}/journal ({records:,} items",
                      result.stderr)
        self.assertNotIn("resuming", result.stderr)
        self.assert_whole(out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
