"""The sweep tool over a real model program: metrics against hand-computed
values, the local pool and the Dask path, the table in sweep-file order,
failures recorded case by case (a refused value, a metric that cannot be
computed, a recording the program could not write, a full disk under the
table), --resume over damaged tables, and the summary with its best case."""
import math
import os
import resource
import subprocess
import tempfile
import unittest
from html.parser import HTMLParser

from sweep_support import PARAM_MODEL, run_sweep, table, write

from orvel_sweep import metrics, sweep_file  # noqa: E402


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

    def test_a_metric_that_cannot_be_computed_fails_alone_with_its_reason(self):
        with tempfile.TemporaryDirectory() as d:
            write(os.path.join(d, "plot1.csv"), "time,u1,u2\n0,1,0.5\n0.001,1,1.5\n0.002,1")  # last row cut
            write(os.path.join(d, "bad.csv"), "time,u1\n0,1\n0.001,x\n")
            got, problems = metrics.compute({
                "e": {"recording": "plot1", "column": "u2", "minus": "u1", "reduce": "rms"},
                "peak": {"recording": "plot1.csv", "column": "u2", "reduce": "max"},
                "typo": {"recording": "plot9", "column": "u1", "reduce": "max"},
                "column": {"recording": "plot1", "column": "u7", "reduce": "max"},
                "garbage": {"recording": "bad", "column": "u1", "reduce": "max"},
            }, d)
        self.assertEqual(got, {"e": 0.5, "peak": 1.5})  # errors -0.5 and 0.5
        self.assertEqual(problems, {"typo": "no recording plot9.csv (the case wrote bad.csv, plot1.csv)",
                                    "column": "plot1.csv has no column u7",
                                    "garbage": "bad.csv line 3: could not convert string to float: 'x'"})
        with self.assertRaises(ValueError):
            metrics.reduce("median", [0.0], [1.0])


    def test_columns_named_by_signal_as_a_recorder_with_header_1_writes_them(self):
        # Hierarchical names and one that needs CSV quoting.
        with tempfile.TemporaryDirectory() as d:
            write(os.path.join(d, "drive.csv"),
                  'time,drive.speed,"odd,""name"\n0,1,2\n0.001,3,5\n')
            got, problems = metrics.compute({
                "top": {"recording": "drive", "column": "drive.speed", "reduce": "max"},
                "gap": {"recording": "drive", "column": 'odd,"name', "minus": "drive.speed",
                        "reduce": "final"},
            }, d)
        self.assertEqual(problems, {})
        self.assertEqual(got, {"top": 3.0, "gap": 2.0})

SWEEP_TEXT = """program: {program}
final_time: 3e-3
grid:
  a.Value: [1, 2.5]
  b.Value: [0.25, -4]
metrics:
  total: {{recording: sum, column: u1, reduce: mean}}
  last: {{recording: sum, column: u1, reduce: final}}
"""
# The model records a + b each period: the sums of the grid, in its order.
EXPECTED = [(1, 0.25, 1.25), (1, -4, -3), (2.5, 0.25, 2.75), (2.5, -4, -1.5)]


class SweepRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.sweep = os.path.join(self.dir.name, "s.yaml")
        self.out = os.path.join(self.dir.name, "out")
        self.results = os.path.join(self.out, "results.csv")
        write(self.sweep, SWEEP_TEXT.format(program=PARAM_MODEL))

    def run_sweep(self, *args, out=None, **kw):
        return run_sweep(self.sweep, "-o", out or self.out, "--no-plots", *args, **kw)

    def check_sums(self, rows):
        got = [(float(r["a.Value"]), float(r["b.Value"]), float(r["total"]), float(r["last"])) for _, r in rows]
        self.assertEqual(got, [(a, b, s, s) for a, b, s in EXPECTED])
        for _, r in rows:
            self.assertEqual((r["status"], r["outcome"], r["error"]), ("0", "done", ""))
            self.assertGreater(float(r["run_time_s"]), 0)
        self.assertEqual([c for c, _ in rows], [sweep_file.case_id(p) for p in sweep_file.load(self.sweep)["cases"]])


class Runs(SweepRun):
    def test_local_pool_tabulates_every_case_in_sweep_file_order(self):
        done = self.run_sweep()
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = table(self.results)
        self.check_sums(rows)
        for case, _ in rows:  # each case ran in a directory of its own
            self.assertTrue(os.path.exists(os.path.join(self.out, "cases", case, "sum.csv")))
        self.assertIn("4 cases in", done.stdout)

    def test_dask_cluster_gives_the_same_table(self):
        from distributed import LocalCluster  # noqa: PLC0415

        local = self.run_sweep(out=os.path.join(self.dir.name, "local"))
        self.assertEqual(local.returncode, 0, local.stderr)
        with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster:
            remote = self.run_sweep("--scheduler", cluster.scheduler_address, out=os.path.join(self.dir.name, "dask"))
        self.assertEqual(remote.returncode, 0, remote.stderr)
        strip = lambda rows: [(c, {k: v for k, v in r.items() if k != "run_time_s"}) for c, r in rows]  # noqa: E731
        self.assertEqual(strip(table(os.path.join(self.dir.name, "dask", "results.csv"))),
                         strip(table(os.path.join(self.dir.name, "local", "results.csv"))))

    def test_a_refused_value_fails_its_case_only_and_the_case_can_run_alone(self):
        write(self.sweep, SWEEP_TEXT.format(program=PARAM_MODEL).replace("b.Value: [0.25, -4]", "pid.N: [1, 2.5]"))
        done = self.run_sweep()
        self.assertEqual(done.returncode, 1, done.stderr)
        rows = table(self.results)
        self.assertEqual([(r["pid.N"], r["status"], r["outcome"]) for _, r in rows],
                         [("1", "0", "done"), ("2.5", "1", "failed"), ("1", "0", "done"), ("2.5", "1", "failed")])
        self.assertIn('"2.5" is not an integer', rows[1][1]["error"])
        self.assertEqual(rows[1][1]["total"], "")
        self.assertIn("4 cases in", done.stdout)
        self.assertIn("2 failed", done.stdout)
        first = rows[0][0]
        again = self.run_sweep("--case", first)
        self.assertEqual(again.returncode, 1, again.stderr)  # the table still has failed cases
        after = table(self.results)
        self.assertEqual([c for c, _ in after], [c for c, _ in rows])
        self.assertNotEqual(after[0][1]["run_time_s"], rows[0][1]["run_time_s"])  # run again
        self.assertEqual(after[1:], rows[1:])

    def test_a_misspelt_parameter_is_refused_by_the_program_before_any_case_runs(self):
        write(self.sweep, SWEEP_TEXT.format(program=PARAM_MODEL).replace("b.Value: [0.25, -4]", "b.Vale: [0.25]"))
        done = self.run_sweep()
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn('has no parameter "Vale"', done.stderr)
        self.assertFalse(os.path.exists(self.out))

    def test_a_metric_that_cannot_be_computed_keeps_the_others_and_fails_the_sweep(self):
        write(self.sweep, SWEEP_TEXT.format(program=PARAM_MODEL) +
              "  typo: {recording: summ, column: u1, reduce: max}\n")
        done = self.run_sweep()
        self.assertEqual(done.returncode, 1, done.stderr)
        rows = table(self.results)
        self.assertEqual([float(r["total"]) for _, r in rows], [s for _, _, s in EXPECTED])
        for _, r in rows:
            self.assertEqual((r["status"], r["outcome"], r["typo"]), ("0", "failed", ""))
            self.assertEqual(r["error"], "metric typo: no recording summ.csv (the case wrote sum.csv)")

    def test_a_recording_the_program_could_not_write_fails_its_case(self):
        full = os.path.join(self.dir.name, "full_disk_model")
        # The real model, with its recording going to a full device.
        write(full, f"#!/bin/sh\nln -sf /dev/full sum.csv\nexec {PARAM_MODEL} \"$@\"\n", 0o755)
        write(self.sweep, SWEEP_TEXT.format(program=full))
        done = self.run_sweep()
        self.assertEqual(done.returncode, 1, done.stderr)
        for _, r in table(self.results):
            self.assertEqual((r["status"], r["outcome"], r["total"]), ("1", "failed", ""))
            self.assertEqual(r["error"], 'toFile: writing "sum.csv" failed: No space left on device')

    def test_a_full_disk_under_the_table_loses_no_row_and_resume_completes_it(self):
        write(self.sweep, SWEEP_TEXT.format(program=PARAM_MODEL).replace("[0.25, -4]", "[0.25, -4, 8, 16]"))
        size = 400  # bytes any file may have: the header and a few rows

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        done = self.run_sweep("-j", "1", preexec_fn=limit)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertNotIn("Traceback", done.stderr)
        self.assertIn("File too large", done.stderr)
        self.assertIn("no new case starts", done.stderr)
        with open(self.results, "rb") as f:
            data = f.read()
        self.assertTrue(data.endswith(b"\n"))  # whole rows only
        kept = table(self.results)
        self.assertGreaterEqual(len(kept), 2)
        self.assertLess(len(kept), 8)
        again = self.run_sweep("--resume")
        self.assertEqual(again.returncode, 0, again.stderr)
        rows = table(self.results)
        self.assertEqual(len(rows), 8)
        self.assertEqual(rows[:len(kept)], kept)  # kept as they were: not run again


class Resume(SweepRun):
    def setUp(self):
        super().setUp()
        done = self.run_sweep()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.rows = table(self.results)
        with open(self.results, "rb") as f:
            self.lines = f.read().splitlines(keepends=True)

    def resume(self, damaged_lines):
        with open(self.results, "wb") as f:
            f.write(b"".join(damaged_lines))
        original = b"".join(damaged_lines)
        done = self.run_sweep("--resume")
        rows = table(self.results)
        self.check_sums(rows)
        return done, rows, original

    def test_only_the_missing_and_stopped_cases_run_again(self):
        lines = list(self.lines)
        stopped = lines[2].replace(b",0,done,", b",0,stopped,")
        done, rows, _ = self.resume([lines[0], lines[1], stopped, lines[4]])  # row 3 missing, row 2 stopped
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.count("damaged"), 0, done.stderr)
        self.assertEqual([rows[0], rows[3]], [self.rows[0], self.rows[3]])
        self.assertNotEqual(rows[1][1]["run_time_s"], self.rows[1][1]["run_time_s"])
        self.assertNotEqual(rows[2][1]["run_time_s"], self.rows[2][1]["run_time_s"])

    def test_damage_is_named_whole_rows_are_kept_and_the_damaged_table_is_copied_aside(self):
        header, r1, r2, r3, r4 = self.lines
        # (damaged table, what is said about it, rows (0-based) that run again)
        cases = [
            ("a truncated last row", [header, r1, r2, r3, r4[:-9]], ["line 5: a row cut short"], [3]),
            ("a damaged header", [b"cas\xe9,a.Va" + header[9:], r1, r2, r3, r4], ["line 1: the header is damaged"], []),
            ("a lost header", [r1, r2, r3, r4], ["line 1: the header is damaged"], []),
            ("the table of another sweep", [header.replace(b"b.Value", b"b.Vale"), r1, r2, r3, r4],
             ["line 1: no column b.Value (the table of another sweep): its cases run again"], [0, 1, 2, 3]),
            ("a column this sweep does not have", [header.replace(b",error", b",error,note"),
                                                   *(r.replace(b"\n", b",x\n") for r in (r1, r2, r3, r4))],
             ["line 1: columns this sweep does not have (note): they are left out"], []),
            ("bytes that are not UTF-8", [header, r1, r2[:20] + b"\xff\xfe" + r2[22:], r3, r4],
             ["line 3: a damaged row (bytes that are not UTF-8 text)"], [1]),
            ("a row with too few fields and a missing newline", [header, r1, b"abc,1\n", r3, r4.rstrip(b"\n")],
             ["line 3: a damaged row (2 fields instead of 9)", "line 5: a row cut short"], [1, 3]),
            ("a quoted field that never ends", [header, r1, r2, b'0123456789ab,1,2,"x\n', r4],
             ["line 4: a damaged row (4 fields instead of 9)"], [2, 3]),
        ]
        for name, lines, messages, rerun in cases:
            with self.subTest(name=name):
                for f in os.listdir(self.out):
                    if ".damaged" in f:
                        os.remove(os.path.join(self.out, f))
                done, rows, original = self.resume(lines)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                for m in messages:
                    self.assertIn(f"results.csv {m}", done.stderr)
                for i, (case, row) in enumerate(rows):
                    if i in rerun:
                        self.assertNotEqual(row["run_time_s"], self.rows[i][1]["run_time_s"])
                    else:
                        self.assertEqual((case, row), self.rows[i])  # whole rows kept, not run again
                with open(os.path.join(self.out, "results.csv.damaged"), "rb") as f:
                    self.assertEqual(f.read(), original)
                self.assertIn("results.csv.damaged", done.stderr)
                # The table is whole again: the next resume runs nothing.
                quiet = self.run_sweep("--resume")
                self.assertEqual((quiet.returncode, quiet.stderr.count("damaged")), (0, 0), quiet.stderr)
                self.assertEqual(table(self.results), rows)


def png_description(path):
    """The Description text of a PNG file (its tEXt chunk)."""
    import struct  # noqa: PLC0415

    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"tEXt" and body.startswith(b"Description\0"):
            return body.split(b"\0", 1)[1].decode("latin-1")
        at += 12 + length
    return None


class TextCollector(HTMLParser):
    """The summary page's table, as rows of cell texts; and any script."""

    def __init__(self):
        super().__init__()
        self.rows, self.cell, self.scripts, self.links = [], None, 0, []

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""
        elif tag == "script":
            self.scripts += 1
        elif tag in ("a", "img"):
            self.links.append(dict(attrs).get("href") or dict(attrs).get("src"))

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


class Summary(SweepRun):
    def test_the_summary_ranks_the_cases_and_best_yaml_runs_the_best_one(self):
        # A failing case whose error text is markup, to be shown as text.
        noisy = os.path.join(self.dir.name, "noisy_model")
        write(noisy, f"#!/bin/sh\ncase \"$*\" in *b.Value=-4) echo '<script>alert(1)</script>' >&2; exit 3;; esac\n"
                     f"exec {PARAM_MODEL} \"$@\"\n", 0o755)
        write(self.sweep, SWEEP_TEXT.format(program=noisy).replace("a.Value: [1, 2.5]",
                                                                   "a.Value: {from: 1, to: 100, count: 3, log: true}"))
        done = run_sweep(self.sweep, "-o", self.out, "--sort=-total")
        self.assertEqual(done.returncode, 1, done.stderr)
        page = TextCollector()
        with open(os.path.join(self.out, "summary.html"), encoding="utf-8") as f:
            page.feed(f.read())
        self.assertEqual(page.scripts, 0)
        header, *body = page.rows
        self.assertEqual(header[:4], ["case", "a.Value", "b.Value", "total"])
        # Highest total first: a + 0.25 for a = 100, 10, 1; then the failed cases.
        self.assertEqual([(r[1], r[3], r[header.index("outcome")]) for r in body],
                         [("100", "100.25", "done"), ("10", "10.25", "done"), ("1", "1.25", "done"),
                          ("1", "", "failed"), ("10", "", "failed"), ("100", "", "failed")])
        self.assertEqual(body[3][header.index("error")], "<script>alert(1)</script>")
        self.assertIn("best.yaml", page.links)
        for link in page.links:
            self.assertTrue(os.path.exists(os.path.join(self.out, link)), link)
        for metric in ("total", "last"):
            for param in ("a.Value", "b.Value"):
                self.assertIn(f"plots/{metric}_vs_{param}.png", page.links)
            self.assertIn(f"plots/best_worst_{metric}.png", page.links)
        # As a browser shows it: the same rows, the markup in an error as text.
        with tempfile.TemporaryDirectory() as profile:
            flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile}"] + (["--no-sandbox"] if os.geteuid() == 0 else [])
            shown = subprocess.run(["/usr/bin/chromium", *flags, "--dump-dom",
                                    "file://" + os.path.join(self.out, "summary.html")],
                                   capture_output=True, text=True, timeout=120, check=False)
        self.assertEqual(shown.returncode, 0, shown.stderr[-2000:])
        dom = TextCollector()
        dom.feed(shown.stdout)
        self.assertEqual(dom.rows, page.rows)
        self.assertEqual(dom.scripts, 0)
        # Log axes for the log range, a line per value of the other
        # parameter, best and worst (lowest and highest) traces by their values.
        plots = os.path.join(self.out, "plots")
        self.assertEqual(png_description(os.path.join(plots, "total_vs_a.Value.png")),
                         "x: log; y: linear; b.Value = 0.25")
        self.assertEqual(png_description(os.path.join(plots, "total_vs_b.Value.png")),
                         "x: linear; y: linear; a.Value = 1 | a.Value = 10 | a.Value = 100")
        self.assertEqual(png_description(os.path.join(plots, "best_worst_total.png")),
                         "x: linear; y: linear; best: a.Value = 1, b.Value = 0.25 (total = 1.25) | "
                         "worst: a.Value = 100, b.Value = 0.25 (total = 100.25)")
        # best.yaml runs the best case as it is: the real program reads it.
        with tempfile.TemporaryDirectory() as run:
            ran = subprocess.run([PARAM_MODEL, "-f", "3e-3", "-P", os.path.join(self.out, "best.yaml")], cwd=run,
                                 capture_output=True, text=True, check=False)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            self.assertEqual(metrics.compute({"t": {"recording": "sum", "column": "u1", "reduce": "mean"}}, run),
                             ({"t": 100.25}, {}))


if __name__ == "__main__":
    unittest.main()
