#!/usr/bin/python3
"""report.html in a real browser: Debian's Chromium, headless, driven by Selenium.

    report_page_test.py SURVEY DATA_DIR [unittest arguments]
    report_page_test.py SURVEY DATA_DIR --screenshot PNG

The page is opened from a copy of the survey's folder, so that it is known
to need nothing of the place it was written in.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support"))
import headless_chromium  # noqa: E402
from headless_chromium import requests_made  # noqa: E402

SURVEY, DATA = (os.path.realpath(a) for a in sys.argv[1:3])
del sys.argv[1:3]
COFFEE = os.path.join(DATA, "coffee.jpg")
METHODS = ["bresenham", "cv-nearest", "cv-area", "cv-cubic", "yuv-box"]
SCALES = "3-60,100,150,300"


def run_survey(out, *args):
    result = subprocess.run([SURVEY, "--quiet", "--methods", ",".join(METHODS), "--scales", SCALES,
                             "--out", out, *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(result.stderr)


def start_browser(width=1280, height=1000):
    profile = tempfile.mkdtemp(prefix="report-page-profile-")
    return headless_chromium.start_browser(profile, width, height), profile


def open_page(driver, folder):
    started = time.monotonic()
    driver.get("file://" + urllib.parse.quote(os.path.join(folder, "report.html")))
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script("return document.readyState") == "complete")
    return time.monotonic() - started


class ReportPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="report-page-")
        written = os.path.join(cls.work, "written")
        run_survey(written, COFFEE, "pattern:zoneplate:96x64")
        # Opened from elsewhere than it was written: a copy of DIR.
        cls.folder = os.path.join(cls.work, "copied here")
        shutil.copytree(written, cls.folder)
        shutil.rmtree(written)
        cls.driver, cls.profile = start_browser()
        cls.seconds = open_page(cls.driver, cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, True)
        shutil.rmtree(cls.work, True)

    def script(self, text, *args):
        return self.driver.execute_script(text, *args)

    def lines_by_chart(self):
        return self.script("""
            return [...document.querySelectorAll('#charts .chart')].map(chart =>
                [chart.dataset.column,
                 [...chart.querySelectorAll('path.line')].map(p => p.dataset.method)]);""")

    def source_of(self, image_id):
        return self.script("const i = document.getElementById(arguments[0]);"
                           "return i.hidden ? null : i.getAttribute('src');", image_id)

    def loaded(self, image_id):
        return self.script("const i = document.getElementById(arguments[0]);"
                           "return i.complete && i.naturalWidth > 0;", image_id)

    def test_1_loads_with_no_error_and_nothing_from_outside_its_folder(self):
        print(f"report.html loaded in {self.seconds:.2f} s", file=sys.stderr)
        errors = [e for e in self.driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]
        self.assertEqual(errors, [])
        base = "file://" + urllib.parse.quote(self.folder) + "/"
        made = requests_made(self.driver)
        # Chromium's own new-tab page loads its parts meanwhile; anything
        # else is the page's doing.
        ours = [url for document, url in made if not document.startswith("chrome://")]
        self.assertIn(base + "report.html", ours)
        self.assertTrue(any(url.endswith(".png") for url in ours), ours)
        self.assertEqual([url for url in ours if not url.startswith(base)], [])

    def test_each_chart_has_one_line_per_method_and_a_toggle_removes_it(self):
        # bresenham's line is drawn last, on top of the others.
        on_top = [m for m in METHODS if m != "bresenham"] + ["bresenham"]
        charts = self.lines_by_chart()
        self.assertEqual([c for c, _ in charts], ["sad", "mae", "max_error", "psnr", "ssim"])
        for column, lines in charts:
            self.assertEqual(lines, on_top, column)
        toggle = self.driver.find_element(By.CSS_SELECTOR, '#method-toggles [data-method="cv-area"]')
        toggle.click()
        for column, lines in self.lines_by_chart():
            self.assertEqual(lines, [m for m in on_top if m != "cv-area"], column)
        toggle.click()
        for column, lines in self.lines_by_chart():
            self.assertEqual(lines, on_top, column)

    def test_the_lines_are_drawn_as_in_the_png_plots(self):
        lines = self.script("""
            return [...document.querySelectorAll('.chart[data-column="psnr"] path.line')].map(p => {
              const style = getComputedStyle(p);
              return [p.dataset.method, style.stroke, parseFloat(style.strokeWidth),
                      style.strokeDasharray];
            });""")
        strokes = {method: stroke for method, stroke, _, _ in lines}
        self.assertEqual(len(set(strokes.values())), len(METHODS), strokes)
        widths = {method: width for method, _, width, _ in lines}
        self.assertTrue(all(widths["bresenham"] > w for m, w in widths.items() if m != "bresenham"),
                        widths)
        dashed = sorted(method for method, _, _, dashes in lines if dashes != "none")
        self.assertEqual(dashed, ["yuv-box"])
        # Each method's colour is its colour in psnr.png too (its key's
        # sample line at least).
        import cv2
        import numpy as np
        plot = cv2.imread(os.path.join(self.folder, "psnr.png"))[..., ::-1].astype(int)
        for method, stroke in strokes.items():
            rgb = np.array([int(v) for v in stroke[stroke.index("(") + 1:-1].split(",")])
            near = (np.abs(plot - rgb).sum(axis=2) <= 12).sum()
            self.assertGreater(near, 40, f"{method}'s {stroke} is not in psnr.png")

    def test_pointing_reads_out_every_method_at_a_scale(self):
        svg = self.driver.find_element(By.CSS_SELECTOR, '#charts .chart[data-column="psnr"] svg')
        ActionChains(self.driver).move_to_element(svg).perform()
        readout = self.driver.find_element(By.CSS_SELECTOR, '#charts .chart[data-column="psnr"] .readout')
        self.assertTrue(readout.is_displayed())
        text = readout.text
        self.assertRegex(text.splitlines()[0], r"^\d+ %$")
        for method in METHODS:
            self.assertRegex(text, rf"(?m)^{method}: [\d.]+")

    def test_choosing_an_input_redraws_the_charts_from_its_rows(self):
        def psnr_path():
            return self.script("return document.querySelector("
                               "'.chart[data-column=\"psnr\"] path[data-method=\"bresenham\"]').getAttribute('d')")
        chooser = Select(self.driver.find_element(By.ID, "chart-input"))
        self.assertEqual([o.text for o in chooser.options],
                         ["All inputs (mean)", "coffee.jpg", "pattern:zoneplate:96x64"])
        mean = psnr_path()
        chooser.select_by_visible_text("coffee.jpg")
        coffee = psnr_path()
        chooser.select_by_visible_text("pattern:zoneplate:96x64")
        zoneplate = psnr_path()
        self.assertEqual(len({mean, coffee, zoneplate}), 3)
        chooser.select_by_index(0)
        self.assertEqual(psnr_path(), mean)

    def test_tables_show_the_tally_and_the_bands(self):
        tally = self.script("return [...document.querySelectorAll('#tally tr')].map("
                            "r => r.cells[0].textContent)")
        self.assertEqual(tally, ["against"] + METHODS[1:])
        bands = self.script("return [...document.querySelectorAll('#bands h3')].map(h => h.textContent)")
        self.assertEqual(bands, ["Mean PSNR (dB)", "Mean SSIM"])

    def test_viewer_shows_the_files_of_the_chosen_input_scale_and_methods(self):
        with open(os.path.join(self.folder, "report.html")) as f:
            self.assertIn("views/2", f.read())
        pick = {name: Select(self.driver.find_element(By.ID, "view-" + name))
                for name in ("input", "scale", "left", "right", "layout")}
        scales = [o.get_attribute("value") for o in pick["scale"].options]
        self.assertGreaterEqual(len(scales), 8)
        cases = [
            ("coffee.jpg", scales[0], "bresenham", "cv-cubic"),
            ("pattern:zoneplate:96x64", scales[-1], "yuv-box", "original"),
            ("coffee.jpg", scales[3], "original", "cv-nearest"),
        ]
        for input_name, scale, left, right in cases:
            with self.subTest(input=input_name, scale=scale, left=left, right=right):
                pick["input"].select_by_visible_text(input_name)
                pick["scale"].select_by_value(scale)
                pick["left"].select_by_value(left)
                pick["right"].select_by_value(right)
                folder = "views/1" if input_name == "coffee.jpg" else "views/2"
                for side, choice in (("left", left), ("right", right)):
                    name = "original.png" if choice == "original" else f"{choice}-{scale}.png"
                    self.assertEqual(self.source_of(f"{side}-image"), f"{folder}/{name}")
                    self.assertEqual(self.source_of(f"{side}-actual"), f"{folder}/{name}")
                    difference = None if choice == "original" else f"{folder}/{choice}-{scale}-difference.png"
                    self.assertEqual(self.source_of(f"{side}-difference"), difference)
                    WebDriverWait(self.driver, 10).until(lambda d: self.loaded(f"{side}-image"))
                    self.assertTrue(os.path.exists(os.path.join(self.folder, folder, name)))
                # Zoomed with square pixels: no smoothing, the same factor both ways.
                size = self.script("const i = document.getElementById('left-image');"
                                   "return [i.width / i.naturalWidth, i.height / i.naturalHeight,"
                                   " getComputedStyle(i).imageRendering];")
                self.assertEqual(size[0], size[1])
                self.assertGreater(size[0], 1)
                self.assertEqual(size[2], "pixelated")
        pick["input"].select_by_visible_text("pattern:zoneplate:96x64")
        self.assertIn("shown whole", self.driver.find_element(By.ID, "view-note").text)
        pick["input"].select_by_visible_text("coffee.jpg")
        self.assertIn("a crop of 192 × 192", self.driver.find_element(By.ID, "view-note").text)
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    def test_slider_moves_the_boundary_between_the_two_round_trips(self):
        Select(self.driver.find_element(By.ID, "view-layout")).select_by_value("overlay")
        slider = self.driver.find_element(By.ID, "view-slider")

        def boundary():
            return self.script("""
                const stage = document.getElementById('view-stage').getBoundingClientRect();
                const line = document.getElementById('boundary').getBoundingClientRect();
                return [line.left + line.width / 2 - stage.left, stage.width,
                        document.getElementById('right-pane').style.clipPath];""")
        slider.send_keys(Keys.HOME)
        at_left, width, clip_left = boundary()
        slider.send_keys(Keys.END)
        at_right, _, clip_right = boundary()
        for _ in range(25):
            slider.send_keys(Keys.ARROW_LEFT)
        at_three_quarters, _, clip_middle = boundary()
        self.assertAlmostEqual(at_left, 0, delta=1)
        self.assertAlmostEqual(at_right, width, delta=1)
        self.assertAlmostEqual(at_three_quarters, 0.75 * width, delta=1)
        self.assertEqual((clip_left, clip_right, clip_middle),
                         ("inset(0px 0px 0px 0%)", "inset(0px 0px 0px 100%)", "inset(0px 0px 0px 75%)"))
        Select(self.driver.find_element(By.ID, "view-layout")).select_by_value("side")
        self.assertFalse(self.driver.find_element(By.ID, "boundary").is_displayed())
        self.assertFalse(slider.is_displayed())
        Select(self.driver.find_element(By.ID, "view-layout")).select_by_value("overlay")


class ChosenMeasures(unittest.TestCase):
    """A survey of other measures charts and tabulates just those."""

    def test_psnr_and_butteraugli(self):
        work = tempfile.mkdtemp(prefix="report-page-")
        self.addCleanup(shutil.rmtree, work, True)
        out = os.path.join(work, "out")
        run_survey(out, "--measures", "psnr,butteraugli", "pattern:zoneplate:64x48")
        driver, profile = start_browser()
        self.addCleanup(shutil.rmtree, profile, True)
        self.addCleanup(driver.quit)
        open_page(driver, out)
        self.assertEqual([e for e in driver.get_log("browser") if e["level"] == "SEVERE"], [])
        columns = driver.execute_script(
            "return [...document.querySelectorAll('#charts .chart')].map(c => c.dataset.column)")
        self.assertEqual(columns, ["psnr", "butteraugli", "butteraugli_3norm"])
        bands = driver.execute_script(
            "return [...document.querySelectorAll('#bands h3')].map(h => h.textContent)")
        self.assertEqual(bands, ["Mean PSNR (dB)", "Mean Butteraugli distance (max-norm)",
                                 "Mean Butteraugli 3-norm"])
        lines = driver.execute_script(
            "return document.querySelectorAll('.chart[data-column=\"butteraugli\"] path.line').length")
        self.assertEqual(lines, len(METHODS))


def screenshot(path):
    """The README's picture: the default methods on the shipped photos and a zone plate."""
    work = tempfile.mkdtemp(prefix="report-screenshot-")
    try:
        out = os.path.join(work, "out")
        subprocess.run([SURVEY, "--quiet", "--scales", "1-499", "--methods",
                        "bresenham,cv-nearest,cv-linear,cv-area,cv-cubic,cv-lanczos4,yuv-box",
                        "--views", "10,33,150", "--out", out, COFFEE, "pattern:zoneplate:256x256"],
                       check=True)
        driver, profile = start_browser(1400, 1500)
        try:
            open_page(driver, out)
            Select(driver.find_element(By.ID, "view-input")).select_by_visible_text("pattern:zoneplate:256x256")
            Select(driver.find_element(By.ID, "view-right")).select_by_value("cv-area")
            Select(driver.find_element(By.ID, "view-zoom")).select_by_value("2")
            driver.execute_script("document.querySelector('.chart[data-column=\"sad\"]').remove();"
                                  "document.querySelector('.chart[data-column=\"mae\"]').remove();"
                                  "document.querySelector('.chart[data-column=\"max_error\"]').remove();"
                                  "document.getElementById('tables-section').remove();")
            driver.execute_script("window.scrollTo(0, 0)")
            svg = driver.find_element(By.CSS_SELECTOR, '.chart[data-column="psnr"] svg')
            ActionChains(driver).move_to_element_with_offset(svg, -120, 0).perform()
            time.sleep(0.5)
            driver.save_screenshot(path)
        finally:
            driver.quit()
            shutil.rmtree(profile, True)
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--screenshot":
        screenshot(os.path.realpath(sys.argv[2]))
    else:
        unittest.main(verbosity=2)
