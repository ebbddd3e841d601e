"""Headless Chromium from Debian's packages as the test session's default
browser. One browser is started per suite; the desktop entry registered for
http and https (a desktop entry in the session's XDG data folder and
mimeapps.list in its XDG config folder, the way GIO looks them up) hands each
URL the program opens to that browser as a new tab, through the browser's
own DevTools endpoint, and notes it in a log the test can read.
"""

import json
import os
import shutil
import sys
import tempfile
import urllib.request

import fake_browser
from desktop import wait_until

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"

# The "browser" the desktop starts for a URL: it opens a tab in the running one.
OPENER = r"""
import sys, urllib.parse, urllib.request
port_file, log_path, url = sys.argv[1], sys.argv[2], sys.argv[3]
with open(log_path, "a") as log:
    log.write(url + "\n")
port = open(port_file).read().split()[0]
request = urllib.request.Request("http://127.0.0.1:%s/json/new?%s" % (port, urllib.parse.quote(url, safe="")), method="PUT")
urllib.request.urlopen(request, timeout=10).read()
"""


class HeadlessChromium:
    def __init__(self, processes, env):
        self.profile = tempfile.mkdtemp(prefix="quillane-chromium-")
        argv = [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-background-networking", "--disable-extensions",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                f"--user-data-dir={self.profile}", "about:blank"]
        self.proc = processes.start(argv, env=env)
        self.port_file = os.path.join(self.profile, "DevToolsActivePort")
        wait_until(lambda: os.path.exists(self.port_file) and open(self.port_file).read().strip(), timeout=60,
                   message="headless Chromium's DevTools port")
        self.port = int(open(self.port_file).read().split()[0])

    def tabs(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=10) as answer:
            return [tab for tab in json.load(answer) if tab.get("type") == "page"]

    def close_tabs(self):
        for tab in self.tabs():
            if tab.get("url") != "about:blank":
                urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/close/{tab['id']}", timeout=10).read()

    def cleanup(self):
        shutil.rmtree(self.profile, ignore_errors=True)

    def install_as_default(self, env, log_path):
        """Makes this browser the session's handler of http and https links."""
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        apps = fake_browser.applications_dir(env)
        os.makedirs(apps, exist_ok=True)
        opener = os.path.join(apps, "quillane-test-chromium.py")
        with open(opener, "w") as f:
            f.write(OPENER)
        fake_browser.register_default_handler(
            env, "quillane-test-chromium", "Chromium (headless)",
            f"exec {python} '{opener}' '{self.port_file}' '{log_path}' \"$1\"\n", ("http", "https"))

opened = fake_browser.opened
