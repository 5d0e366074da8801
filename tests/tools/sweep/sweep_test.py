"""The sweep tool: case generation, metrics against hand-computed values,
local and Dask runs of a real model program, failures, resume and Ctrl-C."""
import csv
import math
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SWEEP = os.path.join(TOP, "tools", "sweep", "sweep")
sys.path.insert(0, os.path.join(TOP, "tools", "sweep"))

from orvel_sweep import metrics, sweep_file  # noqa: E402

PARAM_MODEL = os.path.abspath(os.environ.get("PARAM_MODEL", os.path.join(TOP, "build", "tests", "param_model")))


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def table(path):
    with open(path, newline="", encoding="utf-8") as f:
        return {row["case"]: row for row in csv.DictReader(f)}


class Metrics(unittest.TestCase):
    # A sampled step response: 0 then 1.2, 0.9, 1.05, 1.0, 1.0 (1 ms apart).
    times = [0.0, 0.001, 0.002, 0.003, 0.004, 0.005]
    values = [0.0, 1.2, 0.9, 1.05, 1.0, 1.0]

    def test_reductions_match_hand_computations(self):
        cases = {
            "mean": 5.15 / 6,
            "max": 1.2,
            "min": 0.0,
            "final": 1.0,
            "rms": math.sqrt((1.44 + 0.81 + 1.1025 + 1 + 1) / 6),
            "iae": 5.15 * 0.001,
            "overshoot": 20.0,           # (1.2 - 1) / (1 - 0) in percent
        }
        for kind, expected in cases.items():
            with self.subTest(kind=kind):
                self.assertAlmostEqual(metrics.reduce(kind, self.times, self.values), expected, places=12)

    def test_settling_time_is_the_last_entry_into_the_band(self):
        # Outside 2 % of the step at 2 ms (0.9) and 3 ms (1.05); inside from 4 ms on.
        self.assertEqual(metrics.reduce("settling_time", self.times, self.values, band=0.02), 0.004)
        # A 6 % band takes 1.05 in, not 0.9: settled from 3 ms.
        self.assertEqual(metrics.reduce("settling_time", self.times, self.values, band=0.06), 0.003)

    def test_overshoot_of_a_falling_step_and_of_no_step(self):
        self.assertAlmostEqual(metrics.overshoot([2.0, -0.5, 0.0]), 25.0)  # 0.5 past a step of 2
        self.assertEqual(metrics.overshoot([1.0, 1.0]), 0.0)

    def test_minus_column_and_unknown_reduce(self):
        with tempfile.TemporaryDirectory() as d:
            write(os.path.join(d, "plot1.csv"), "time,u1,u2\n0,1,0.5\n0.001,1,1.5\n")
            got = metrics.compute({"e": {"recording": "plot1", "column": "u2", "minus": "u1", "reduce": "rms"}}, d)
            self.assertEqual(got["e"], 0.5)  # errors -0.5 and 0.5
            with self.assertRaises(ValueError):
                metrics.reduce("median", [0.0], [1.0])


class Cases(unittest.TestCase):
    def test_grid_is_every_combination_with_exact_end_points(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "s.yaml")
            write(path, f"program: {PARAM_MODEL}\nfinal_time: 0.01\n"
                        "grid:\n  a.Value: [1, 2]\n  b.Value: {from: 0.1, to: 0.7, count: 3}\n")
            s = sweep_file.load(path)
        self.assertEqual([(c["a.Value"], c["b.Value"]) for c in s["cases"]],
                         [(1, 0.1), (1, 0.1 + 0.3), (1, 0.7), (2, 0.1), (2, 0.1 + 0.3), (2, 0.7)])

    def test_latin_hypercube_puts_one_sample_in_every_stratum(self):
        samples = sweep_file.latin_hypercube({"x": (0.0, 10.0), "y": (-1.0, 1.0)}, 5, seed=7)
        self.assertEqual(sorted(int(s["x"] // 2) for s in samples), [0, 1, 2, 3, 4])
        self.assertEqual(sorted(int((s["y"] + 1) // 0.4) for s in samples), [0, 1, 2, 3, 4])
        self.assertEqual(samples, sweep_file.latin_hypercube({"x": (0.0, 10.0), "y": (-1.0, 1.0)}, 5, seed=7))

    def test_refusals_name_the_problem(self):
        texts = {
            "final_time: 1\n": "no program given",
            f"program: {PARAM_MODEL}\nfinal_time: 0\ngrid: {{a.Value: [1]}}\n": "final_time must be a positive",
            f"program: {PARAM_MODEL}\nfinal_time: 1\n": "no cases",
            f"program: {PARAM_MODEL}\nfinal_time: 1\ngrid: {{a.Value: {{from: 1, to: 2}}}}\n": "missing count",
            f"program: {PARAM_MODEL}\nfinal_time: 1\ngrid: {{a.Value: [x]}}\n": "is not a number",
        }
        with tempfile.TemporaryDirectory() as d:
            for text, message in texts.items():
                with self.subTest(message=message):
                    path = os.path.join(d, "s.yaml")
                    write(path, text)
                    with self.assertRaises(sweep_file.SweepError) as e:
                        sweep_file.load(path)
                    self.assertIn(message, str(e.exception))


SWEEP_TEXT = """program: {program}
final_time: 0.003
grid:
  a.Value: [1, 2.5]
  b.Value: [0.25, -4]
metrics:
  total: {{recording: sum, column: u1, reduce: mean}}
  last: {{recording: sum, column: u1, reduce: final}}
"""


class Runs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.sweep = os.path.join(self.dir.name, "s.yaml")
        write(self.sweep, SWEEP_TEXT.format(program=PARAM_MODEL))

    def run_sweep(self, *args, out="out"):
        return subprocess.run([SWEEP, self.sweep, "-o", os.path.join(self.dir.name, out), "--no-plots", *args],
                              capture_output=True, text=True, timeout=120, check=False)

    def check_sums(self, rows):
        # The model records a + b each period: hand sums of the grid.
        got = sorted((float(r["a.Value"]), float(r["b.Value"]), float(r["total"]), float(r["last"])) for r in rows.values())
        self.assertEqual(got, [(1, -4, -3, -3), (1, 0.25, 1.25, 1.25), (2.5, -4, -1.5, -1.5), (2.5, 0.25, 2.75, 2.75)])
        for r in rows.values():
            self.assertEqual(r["status"], "0")
            self.assertGreater(float(r["run_time_s"]), 0)

    def test_local_pool_tabulates_every_case(self):
        done = self.run_sweep()
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = table(os.path.join(self.dir.name, "out", "results.csv"))
        self.check_sums(rows)
        for case in rows:  # each case ran in a directory of its own
            self.assertTrue(os.path.exists(os.path.join(self.dir.name, "out", "cases", case, "sum.csv")))

    def test_dask_cluster_gives_the_same_table(self):
        from distributed import LocalCluster  # noqa: PLC0415

        local = self.run_sweep(out="local")
        self.assertEqual(local.returncode, 0, local.stderr)
        with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster:
            remote = self.run_sweep("--scheduler", cluster.scheduler_address, out="dask")
        self.assertEqual(remote.returncode, 0, remote.stderr)
        strip = lambda rows: {c: {k: v for k, v in r.items() if k != "run_time_s"} for c, r in rows.items()}  # noqa: E731
        self.assertEqual(strip(table(os.path.join(self.dir.name, "dask", "results.csv"))),
                         strip(table(os.path.join(self.dir.name, "local", "results.csv"))))

    def test_a_failed_case_is_recorded_and_can_run_alone(self):
        write(self.sweep, SWEEP_TEXT.format(program=PARAM_MODEL).replace("b.Value: [0.25, -4]", "b.Vale: [0.25]"))
        done = self.run_sweep()
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = table(os.path.join(self.dir.name, "out", "results.csv"))
        self.assertEqual(len(rows), 2)
        for r in rows.values():
            self.assertEqual(r["status"], "1")
            self.assertIn('has no parameter "Vale"', r["error"])
        first = sorted(rows)[0]
        again = self.run_sweep("--case", first)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(set(table(os.path.join(self.dir.name, "out", "results.csv"))), set(rows))

    def test_resume_runs_only_the_missing_cases(self):
        self.assertEqual(self.run_sweep().returncode, 0)
        out = os.path.join(self.dir.name, "out")
        rows = table(os.path.join(out, "results.csv"))
        kept, dropped = sorted(rows)[:3], sorted(rows)[3]
        with open(os.path.join(out, "results.csv"), newline="", encoding="utf-8") as f:
            lines = f.read().splitlines()
        write(os.path.join(out, "results.csv"), "\n".join(l for l in lines if not l.startswith(dropped)) + "\n")
        for case in kept:
            os.remove(os.path.join(out, "cases", case, "sum.csv"))
        again = self.run_sweep("--resume")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.check_sums(table(os.path.join(out, "results.csv")))
        for case in kept:  # not run again
            self.assertFalse(os.path.exists(os.path.join(out, "cases", case, "sum.csv")))

    def test_ctrl_c_waits_for_running_cases_and_keeps_what_finished(self):
        slow = os.path.join(self.dir.name, "slow_model")
        write(slow, f"#!/bin/sh\nsleep 1\nexec {PARAM_MODEL} \"$@\"\n")
        os.chmod(slow, 0o755)
        write(self.sweep, SWEEP_TEXT.format(program=slow).replace("[1, 2.5]", "[1, 2, 3, 4, 5, 6]"))
        p = subprocess.Popen([SWEEP, self.sweep, "-o", os.path.join(self.dir.name, "out"), "-j", "2", "--no-plots"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        cases = os.path.join(self.dir.name, "out", "cases")
        deadline = time.monotonic() + 30
        while not (os.path.isdir(cases) and len(os.listdir(cases)) == 2) and time.monotonic() < deadline:
            time.sleep(0.02)  # until two cases are running (each sleeps 1 s first)
        p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 130, err)
        rows = table(os.path.join(self.dir.name, "out", "results.csv"))
        self.assertEqual(len(rows), 2)  # the two running cases finished, no new one started
        for r in rows.values():
            self.assertEqual(r["status"], "0")


if __name__ == "__main__":
    unittest.main()
