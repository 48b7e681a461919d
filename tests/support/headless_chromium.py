"""Debian's Chromium, headless, driven by Selenium through Debian's
chromedriver: what the tests of pages share.

    sys.path.insert(0, "<checkout>/tests/support")
    from headless_chromium import start_browser, requests_made
"""
import json

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# As root Chromium needs --no-sandbox; the rest keeps it off the network
# and away from the user's own profile.
FLAGS = ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-dev-shm-usage")


def start_browser(profile, width=1280, height=1000):
    """A browser with its profile in the folder `profile` (fresh, the
    caller's to remove after quitting), that logs the console and the
    network; the log of its own start is dropped."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in (*FLAGS, f"--user-data-dir={profile}", f"--window-size={width},{height}"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.get_log("performance")  # the browser's own start, before the page
    return driver


def requests_made(driver):
    """(document, url) of every request the browser made since last asked."""
    made = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            made.append((message["params"].get("documentURL", ""), message["params"]["request"]["url"]))
    return made
