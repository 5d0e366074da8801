"""What the sweep tool's tests share: paths, the tool run as a user runs it,
and a fake model program for what a real one cannot be made to do on cue."""
import csv
import os
import subprocess
import sys

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SWEEP = os.path.join(TOP, "tools", "sweep", "sweep")
sys.path.insert(0, os.path.join(TOP, "tools", "sweep"))
PARAM_MODEL = os.path.abspath(os.environ.get("PARAM_MODEL", os.path.join(TOP, "build", "tests", "param_model")))

# A model program that answers -L like a real one and otherwise writes its
# process id to pid.txt, then runs until a stop signal: with FAKE_STOPS it
# ends in order on SIGINT (status 0, as model programs do), without it it
# ignores SIGINT, as a program stuck in a block would. It notes each SIGINT.
FAKE_PROGRAM = r'''#!/usr/bin/python3
import os, signal, sys, time
if "-L" in sys.argv:
    sys.exit(0)
def interrupted(*_):
    with open("sigint.txt", "a") as f:
        f.write("SIGINT\n")
    if os.environ.get("FAKE_STOPS"):
        sys.exit(0)
signal.signal(signal.SIGINT, interrupted)
with open("pid.txt", "w") as f:
    f.write(str(os.getpid()))
while True:
    time.sleep(0.05)
'''


def write(path, text, mode=None):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    if mode is not None:
        os.chmod(path, mode)


def table(path):
    """The rows of a results table in file order, as (case, row) pairs."""
    with open(path, newline="", encoding="utf-8") as f:
        return [(row["case"], row) for row in csv.DictReader(f)]


def run_sweep(*args, timeout=120, **kw):
    return subprocess.run([SWEEP, *args], capture_output=True, text=True, timeout=timeout, check=False, **kw)


def alive(pid):
    """Whether a process with that id exists (a zombie counts)."""
    return os.path.exists(f"/proc/{pid}")
