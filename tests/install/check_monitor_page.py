#!/usr/bin/python3
"""Starts an installed model program with the live monitor, fetches its page
over loopback and checks that the chart library it serves is, byte for byte,
the one committed in the tree (the page is embedded at build time).

    check_monitor_page.py PROGRAM VENDOR_DIR

The program runs in simulated time until it is told to stop (SIGTERM), which
must end it in order (status 0).
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import urllib.request

URL = re.compile(r"^monitor: (http://127\.0\.0\.1:\d+)/\?token=([0-9a-f]{32})$")


def fetch(url):
    with urllib.request.urlopen(url, timeout=30) as answer:
        return answer.status, answer.headers.get_content_type(), answer.read()


def main(program, vendor):
    with tempfile.TemporaryDirectory() as run_dir:
        # The cap keeps the recording of an unpaced run small.
        child = subprocess.Popen([program, "-m", "0", "-r", "64k"], cwd=run_dir,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
        try:
            origin = token = None
            for line in child.stderr:
                match = URL.match(line.rstrip("\n"))
                if match:
                    origin, token = match.groups()
                    break
            assert origin, "the program printed no monitor URL"
            status, kind, page = fetch(f"{origin}/?token={token}")
            assert (status, kind) == (200, "text/html"), (status, kind)
            for name, mime in (("uPlot.iife.min.js", "text/javascript"), ("uPlot.min.css", "text/css")):
                assert f"{name}?token={token}".encode() in page, f"the page does not load {name}"
                status, kind, body = fetch(f"{origin}/{name}?token={token}")
                assert (status, kind) == (200, mime), (name, status, kind)
                with open(os.path.join(vendor, name), "rb") as committed:
                    assert body == committed.read(), f"{name} is not the committed file"
        finally:
            child.send_signal(signal.SIGTERM)
            child.stderr.read()
            code = child.wait(timeout=60)
    assert code == 0, f"the program ended with status {code} after SIGTERM"
    print("monitor page served over loopback with the committed chart library")


if __name__ == "__main__":
    main(*sys.argv[1:])
