#!/usr/bin/python3
"""Whether Chromium's JPEG decoder gives OpenCV's pixels: decodes a JPEG in
headless Chromium as the sweep page does (createImageBitmap without colour
conversion or premultiplication, then a canvas) and with cv2.imread, and
prints how the samples differ.

    jpeg_decoders.py IMAGE.jpg
"""
import base64
import functools
import http.server
import os
import sys
import tempfile
import threading

import cv2
import numpy as np
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

DECODE = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then((r) => r.blob())
  .then((b) => createImageBitmap(b, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' }))
  .then((bitmap) => {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 8192)
      text += String.fromCharCode.apply(null, rgba.subarray(i, i + 8192));
    done([bitmap.width, bitmap.height, btoa(text)]);
  });
"""


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    path = os.path.abspath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=os.path.dirname(path)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={tempfile.mkdtemp(prefix='jpeg-decoders-')}"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        origin = f"http://127.0.0.1:{server.server_address[1]}"
        driver.get(origin + "/")
        driver.set_script_timeout(60)
        width, height, data = driver.execute_async_script(
            DECODE, origin + "/" + os.path.basename(path))
    finally:
        driver.quit()
        server.shutdown()
    chromium = np.frombuffer(base64.b64decode(data), np.uint8).reshape(height, width, 4)[:, :, :3]
    opencv = cv2.cvtColor(cv2.imread(path, cv2.IMREAD_COLOR), cv2.COLOR_BGR2RGB)
    difference = np.abs(chromium.astype(int) - opencv.astype(int))
    print(f"{os.path.basename(path)}: {width} x {height}, Chromium against OpenCV {cv2.__version__}")
    print(f"samples that differ: {np.count_nonzero(difference)} of {difference.size} "
          f"({100 * np.count_nonzero(difference) / difference.size:.1f} %)")
    print(f"largest difference: {difference.max()}, mean: {difference.mean():.3f}")
    for value in range(1, difference.max() + 1):
        count = np.count_nonzero(difference == value)
        if count:
            print(f"  off by {value}: {count}")


main()
