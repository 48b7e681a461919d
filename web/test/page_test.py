#!/usr/bin/python3
"""The sweep page in headless Chromium, driven by Selenium: its report of a
PNG equals byte for byte the report that scale-compare writes for the same
image, from file:// and from a static server; ESC ends the sweep with a
prefix of that report; the page logs no console error and requests nothing
outside web/dist/.

    page_test.py SCALE_COMPARE WITH_XVFB DIST DATA [--screenshot PNG]
"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

import cv2
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tests", "support"))
from headless_chromium import requests_made, start_browser  # noqa: E402

SCALE_COMPARE, WITH_XVFB, DIST, DATA = (os.path.abspath(p) for p in sys.argv[1:5])
SCREENSHOT = sys.argv[6] if len(sys.argv) > 6 and sys.argv[5] == "--screenshot" else None
SWEEP_SECONDS = 600


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class SweepPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="sweep-page-")
        # A PNG of odd width (451 x 300), decoded by OpenCV from the JPEG and
        # written losslessly, as the page and scale-compare both read it.
        cls.png = os.path.join(cls.work, "chelsea.png")
        cv2.imwrite(cls.png, cv2.imread(os.path.join(DATA, "chelsea.jpg"), cv2.IMREAD_COLOR))
        run = os.path.join(cls.work, "run")
        os.mkdir(run)
        shutil.copy(cls.png, os.path.join(run, "mexico.jpg"))
        subprocess.run([WITH_XVFB, SCALE_COMPARE], cwd=run, check=True, timeout=SWEEP_SECONDS,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(run, "comparison.txt"), "rb") as report:
            cls.expected = report.read().decode()
        assert cls.expected.count("\n") == 500, "scale-compare did not sweep every scale"

        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(QuietHandler, directory=DIST))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        cls.server = server
        cls.origin = f"http://127.0.0.1:{server.server_address[1]}"
        cls.driver = start_browser(os.path.join(cls.work, "profile"), 1600, 1000)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def open_page(self, url):
        # What the browser did before (its own start, another test's page) is not this page's.
        self.driver.get_log("performance")
        self.driver.get_log("browser")
        self.driver.get(url)
        WebDriverWait(self.driver, 60).until(
            lambda d: d.execute_script("return document.body.dataset.state") != "loading")
        self.assertEqual(self.state(), "ready", self.driver.find_element(By.ID, "progress").text)

    def state(self):
        return self.driver.execute_script("return document.body.dataset.state")

    def report(self):
        return self.driver.execute_script("return document.getElementById('report').textContent")

    def pick(self, path):
        self.driver.find_element(By.ID, "image").send_keys(path)

    def assert_clean(self, allowed_prefix):
        severe = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(severe, [])
        # chrome:// pages are the browser's own (its new-tab page), never the network.
        outside = [u for _, u in requests_made(self.driver) if not u.startswith(allowed_prefix)
                   and not u.startswith(("blob:", "data:", "chrome://"))]
        self.assertEqual(outside, [])

    def test_png_report_equals_scale_compare_from_file_url(self):
        self.open_page("file://" + urllib.parse.quote(os.path.join(DIST, "harness.html")))
        # Chromium validates WebAssembly SIMD: the page runs the SIMD module.
        self.assertIn("wasm-simd128", self.driver.find_element(By.ID, "progress").text)
        started = time.monotonic()
        self.pick(self.png)
        WebDriverWait(self.driver, SWEEP_SECONDS, poll_frequency=0.5).until(
            lambda d: self.state() in ("done", "stopped", "error"))
        print(f"\nthe page swept 451 x 300 in {time.monotonic() - started:.1f} s", file=sys.stderr)
        self.assertEqual(self.state(), "done")
        self.assertEqual(self.report(), self.expected)
        # The link saves the same text as "comparison.txt".
        link = self.driver.find_element(By.ID, "download")
        self.assertEqual(link.get_attribute("download"), "comparison.txt")
        saved = self.driver.execute_async_script(
            "fetch(arguments[0]).then(r => r.text()).then(arguments[1])", link.get_attribute("href"))
        self.assertEqual(saved, self.expected)
        # The tally: how many scales each verdict has, and its runs, read
        # off scale-compare's report.
        verdicts = [(int(line.split("\t")[0][7:-1]), line.split("\t")[3])
                    for line in self.expected.splitlines()[1:]]
        runs = []
        for percent, verdict in verdicts:
            if runs and runs[-1][2] == verdict:
                runs[-1][1] = percent
            else:
                runs.append([percent, percent, verdict])
        counts = {v: sum(1 for _, w in verdicts if w == v) for v in ("Bresenham", "CV", "Same")}
        tally = self.driver.find_element(By.ID, "tally").text
        self.assertIn(f"Over 499 scales, Bresenham lies closer at {counts['Bresenham']}, "
                      f"CV (nearest neighbour) at {counts['CV']}, the same at {counts['Same']}.", tally)
        first = runs[0]
        self.assertIn(f": {first[0]}-{first[1]} %: {first[2]}; " if first[0] != first[1]
                      else f": {first[0]} %: {first[2]}; ", tally)
        changes = len(runs) - 1
        self.assertIn({0: "The verdict never changes", 1: "The verdict changes once"}.get(
            changes, f"The verdict changes {changes} times"), tally)
        titles = [e.text for e in self.driver.find_elements(By.TAG_NAME, "figcaption")]
        self.assertEqual(titles, ["Original", "Undo Nearest Neighbor", "Undo Bresenham"])
        self.assert_clean("file://" + urllib.parse.quote(DIST + "/"))

    def test_escape_ends_the_sweep_with_a_prefix_of_the_report(self):
        self.open_page(self.origin + "/harness.html")
        self.pick(self.png)
        WebDriverWait(self.driver, SWEEP_SECONDS, poll_frequency=0.1).until(
            lambda d: self.report().count("\n") >= 40)
        # The report box follows the newest line, until the user scrolls it up.
        box = "const r = document.getElementById('report');"
        self.assertLessEqual(self.driver.execute_script(
            box + "return r.scrollHeight - r.clientHeight - r.scrollTop;"), 4)
        self.assertGreater(self.driver.execute_script(box + "return r.scrollTop;"), 0)
        self.driver.execute_script(box + "r.scrollTop = 0;")
        seen = self.report().count("\n")
        WebDriverWait(self.driver, SWEEP_SECONDS, poll_frequency=0.1).until(
            lambda d: self.report().count("\n") >= seen + 10)
        self.assertEqual(self.driver.execute_script(box + "return r.scrollTop;"), 0)
        self.assertEqual(self.driver.find_element(By.ID, "tally").text, "")
        # Pressed while the sweep runs: the page keeps taking keys.
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        WebDriverWait(self.driver, 60).until(lambda d: self.state() != "running")
        self.assertEqual(self.state(), "stopped")
        report = self.report()
        self.assertTrue(self.expected.startswith(report), report[-200:])
        self.assertGreaterEqual(report.count("\n"), 41)
        self.assertLess(report.count("\n"), 500)
        # Stopped, the tally is of the scales done.
        self.assertIn(f"Over {report.count(chr(10)) - 1} scales, Bresenham lies closer at ",
                      self.driver.find_element(By.ID, "tally").text)
        self.assert_clean(self.origin + "/")

    def screenshot_of_a_photograph(self):
        self.open_page(self.origin + "/harness.html")
        self.pick(os.path.join(DATA, "coffee.jpg"))
        WebDriverWait(self.driver, SWEEP_SECONDS, poll_frequency=0.05).until(
            lambda d: "Scale: 30%" in self.report())
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        WebDriverWait(self.driver, 60).until(lambda d: self.state() == "stopped")
        self.driver.execute_script("document.getElementById('report').scrollTop = 1e9")
        self.driver.save_screenshot(SCREENSHOT)


# The picture for the README, when asked for, after the tests.
if SCREENSHOT:
    SweepPage.test_zz_screenshot_of_a_photograph = SweepPage.screenshot_of_a_photograph


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
