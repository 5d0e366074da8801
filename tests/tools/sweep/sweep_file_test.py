"""Sweep files: the cases they give, numbers as people write them, and a
message naming the line and key for every file the tool cannot use,
hostile ones included (alias bombs, huge grids, bytes that are not text)."""
import os
import tempfile
import time
import unittest

from sweep_support import PARAM_MODEL, run_sweep, write

from orvel_sweep import sweep_file  # noqa: E402

HEAD = f"program: {PARAM_MODEL}\nfinal_time: 0.01\n"


class SweepFileCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = os.path.join(self.dir.name, "s.yaml")

    def load(self, text, **kw):
        write(self.path, text)
        return sweep_file.load(self.path, **kw)

    def refusal(self, text, **kw):
        with self.assertRaises(sweep_file.SweepError) as e:
            self.load(text, **kw)
        return str(e.exception)


class Cases(SweepFileCase):
    def test_grid_is_every_combination_in_file_order_with_exact_end_points(self):
        s = self.load(HEAD + "grid:\n  b.Value: [2, 1]\n  a.Value: {from: 0.1, to: 0.7, count: 3}\n")
        self.assertEqual([(c["b.Value"], c["a.Value"]) for c in s["cases"]],
                         [(2, 0.1), (2, 0.1 + 0.3), (2, 0.7), (1, 0.1), (1, 0.1 + 0.3), (1, 0.7)])
        self.assertEqual(s["parameters"], ["b.Value", "a.Value"])
        self.assertEqual(s["log"], set())

    def test_log_range_is_geometric_and_marked_for_log_axes(self):
        s = self.load(HEAD + "grid:\n  a.Value: {from: 1e-3, to: 10, count: 5, log: true}\n")
        got = [c["a.Value"] for c in s["cases"]]
        for value, expected in zip(got, [1e-3, 1e-2, 1e-1, 1.0, 10.0]):
            self.assertAlmostEqual(value / expected, 1.0, places=12)
        self.assertEqual((got[0], got[-1]), (1e-3, 10.0))  # the bounds as written
        self.assertEqual(s["log"], {"a.Value"})

    def test_samples_follow_the_grid_and_log_ranges_are_stratified_in_log(self):
        s = self.load(HEAD + "grid:\n  a.Value: [1, 2]\nrandom:\n  samples: 4\n  seed: 3\n"
                      "  ranges:\n    b.Value: {from: 1e-4, to: 1, log: true}\n")
        self.assertEqual([c.get("a.Value") for c in s["cases"]], [1, 2, None, None, None, None])
        # One sample in each decade-pair [1e-4,1e-3), ..., [1e-1,1).
        import math  # noqa: PLC0415
        self.assertEqual(sorted(math.floor(math.log10(c["b.Value"])) for c in s["cases"][2:]), [-4, -3, -2, -1])
        self.assertEqual(s["log"], {"b.Value"})

    def test_numbers_are_read_as_people_write_them(self):
        forms = {"1e-3": 1e-3, "2E5": 2e5, "-1.5e+2": -150.0, ".5": 0.5, "1_000": 1000, "'1e-3'": 1e-3,
                 "7": 7, "-0.25": -0.25, "3.": 3.0}
        for text, value in forms.items():
            with self.subTest(text=text):
                s = self.load(HEAD + f"grid:\n  a.Value: [{text}]\n")
                self.assertEqual(s["cases"], [{"a.Value": value}])
        s = self.load(f"program: {PARAM_MODEL}\nfinal_time: 5e-3\ngrid:\n  a.Value: {{from: 1e0, to: 2e0, count: 2e0}}\n")
        self.assertEqual((s["final_time"], [c["a.Value"] for c in s["cases"]]), (5e-3, [1.0, 2.0]))

    def test_latin_hypercube_puts_one_sample_in_every_stratum(self):
        samples = sweep_file.latin_hypercube({"x": (0.0, 10.0), "y": (-1.0, 1.0)}, 5, seed=7)
        self.assertEqual(sorted(int(s["x"] // 2) for s in samples), [0, 1, 2, 3, 4])
        self.assertEqual(sorted(int((s["y"] + 1) // 0.4) for s in samples), [0, 1, 2, 3, 4])
        self.assertEqual(samples, sweep_file.latin_hypercube({"x": (0.0, 10.0), "y": (-1.0, 1.0)}, 5, seed=7))


# (sweep file text, where the message must point: "LINE: KEY", and what it must say)
REFUSED = [
    ("final_time: 1\n", "", "no program given"),
    (f"program: {PARAM_MODEL}\nfinal_time: .inf\ngrid: {{a.Value: [1]}}\n", "2: final_time", "not inf"),
    (f"program: {PARAM_MODEL}\nfinal_time: 1.0e+400\ngrid: {{a.Value: [1]}}\n", "2: final_time", "run for ever"),
    (f"program: {PARAM_MODEL}\nfinal_time: .nan\ngrid: {{a.Value: [1]}}\n", "2: final_time", "not nan"),
    (f"program: {PARAM_MODEL}\nfinal_time: 0\ngrid: {{a.Value: [1]}}\n", "2: final_time", "positive"),
    (f"program: {PARAM_MODEL}\nfinal_time: -1e-3\ngrid: {{a.Value: [1]}}\n", "2: final_time", "positive"),
    (f"program: {PARAM_MODEL}\nfinal_time: [1]\ngrid: {{a.Value: [1]}}\n", "2: final_time", "single value"),
    (f"program: {PARAM_MODEL}\nfinal_time: 1\n", "", "no cases"),
    (HEAD + "grid:\n  a.Value: {from: 1, to: 2}\n", "4: grid: a.Value", "missing count"),
    (HEAD + "grid:\n  a.Value: [x]\n", "4: grid: a.Value", "'x' is not a number"),
    (HEAD + "grid:\n  a.Value: [1, .inf]\n", "4: grid: a.Value", "not a finite number"),
    (HEAD + "grid:\n  b.Value: [2]\n  c1.Value: [1, 1, 1, 1]\n", "5: grid: c1.Value", "the value 1 is given 4 times"),
    (HEAD + "grid:\n  c1.Value: [1, 2, 1.0]\n", "4: grid: c1.Value", "given 2 times"),
    (HEAD + "grid:\n  c1.Value: {from: 1, to: 1, count: 3}\n", "4: grid: c1.Value", "given 3 times"),
    (HEAD + "grid:\n  c1.Value: {from: 1, to: 2, count: 2.5}\n", "4: grid: c1.Value", "whole number"),
    (HEAD + "grid:\n  c1.Value: {from: 1, to: 2, count: 2, step: 1}\n", "4: grid: c1.Value: step", "unknown key"),
    (HEAD + "grid:\n  c1.Value: [1]\n  c1.Value: [2]\n", "5: grid: c1.Value", "given twice (first on line 4)"),
    (HEAD + "gird:\n  c1.Value: [1]\n", "3: gird", "unknown key"),
    (HEAD + "grid: [1, 2]\n", "3: grid", "expected a map"),
    (HEAD + "random:\n  samples: many\n  ranges: {a.Value: {from: 0, to: 1}}\n", "4: random: samples", "not a number"),
    (HEAD + "random:\n  samples: 3\n  ranges: [a, b]\n", "5: random: ranges", "expected a map"),
    (HEAD + "random:\n  samples: 3\n  ranges:\n    a.Value: 7\n", "6: random: ranges: a.Value", "expected a map"),
    (HEAD + "random:\n  samples: 3\n  ranges:\n    a.Value: {from: 2, to: 1}\n", "6: random: ranges: a.Value", "above"),
    (HEAD + "random:\n  samples: 3\n", "4: random", "no ranges"),
    (HEAD + "grid: {a.Value: [1]}\nmetrics: 5\n", "4: metrics", "expected a map"),
    (HEAD + "grid: {a.Value: [1]}\nmetrics:\n  m: {recording: sum, column: u1}\n", "5: metrics: m", "missing reduce"),
    (HEAD + "grid: {a.Value: [1]}\nmetrics:\n  m: {recording: sum, column: u1, reduce: median}\n",
     "5: metrics: m: reduce", "unknown reduce 'median'"),
    (HEAD + "grid: {a.Value: [1]}\nmetrics:\n  m: {recording: [sum], column: u1, reduce: max}\n",
     "5: metrics: m: recording", "single value"),
    (HEAD + "grid: {a.Value: [1]}\nmetrics:\n  m: {recording: sum, column: u1, reduce: max, band: 2}\n",
     "5: metrics: m: band", "at most 1"),
    (HEAD + "grid: {status: [1]}\n", "", "named like a column"),
    (HEAD + "grid: {a.Value: [1]}\noptions: [-f, '2']\n", "4: options", "-f is given by final_time"),
    (HEAD + "grid: {a.Value: !!python/object:os.system [1]}\n", "3: grid: a.Value", "the tag tag:yaml.org,2002:python/object:os.system is not read"),
    (HEAD + "grid: {a.Value: [!!python/name:os.system x]}\n", "3: grid: a.Value", "cannot read the value"),
    (HEAD + "grid: {a.Value: [1]\n", "", "expected ',' or '}'"),
    ("", "", "empty"),
    ("- 1\n- 2\n", "1: sweep file", "expected a map"),
]


class Refusals(SweepFileCase):
    def test_every_refusal_names_the_line_and_the_key(self):
        for text, where, message in REFUSED:
            with self.subTest(text=text):
                got = self.refusal(text)
                self.assertIn(message, got)
                if where:
                    self.assertTrue(got.startswith(f"{self.path}:{where}: "), got)
                self.assertLess(len(got), 1000)

    def test_bytes_that_are_not_text_name_their_line(self):
        with open(self.path, "wb") as f:
            f.write(HEAD.encode() + b"grid:\n  a.Value: [1, \xff\xfe]\n")
        with self.assertRaises(sweep_file.SweepError) as e:
            sweep_file.load(self.path)
        self.assertEqual(str(e.exception), f"{self.path}:4: bytes that are not UTF-8 text")


# Billion laughs: nine levels of ten aliases, 10^9 values once expanded.
BOMB_LEVELS = "".join(f"{k}: &{k} [" + ", ".join([f"*{p}"] * 10) + "]\n" for p, k in zip("abcdefgh", "bcdefghi"))
ALIAS_BOMB = HEAD + "a: &a [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\n" + BOMB_LEVELS + "grid:\n  a.Value: *i\n"
# The same inside the grid, where every key is one the tool reads.
GRID_BOMB = HEAD + "grid:\n  a.Value: &a [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\n" + "".join(
    f"  {k}.Value: &{k} [" + ", ".join([f"*{p}"] * 10) + "]\n" for p, k in zip("abcdefgh", "bcdefghi"))


class Limits(SweepFileCase):
    def test_a_file_that_expands_beyond_the_limits_is_refused_before_it_is_built(self):
        texts = {
            "alias bomb": (ALIAS_BOMB, ":3: a: unknown key"),
            "alias bomb in the grid": (GRID_BOMB, ":5: grid: b.Value: expected a single value, not a list"),
            "aliases past the value limit": (HEAD + "grid:\n  a.Value: &a [" + ", ".join(map(str, range(1000)))
                                             + "]\n" + "".join(f"  p{i}.Value: *a\n" for i in range(1100)),
                                             "more than 1000000 values"),
            "lists nested too deeply": (HEAD + "grid: {a.Value: " + "[" * 50000 + "]" * 50000 + "}\n",
                                        "nested too deeply"),
            "a file of 17 MiB": (HEAD + "grid:\n  a.Value: [" + "1, " * (6 * 1024 * 1024) + "2]\n", "more than 16 MiB"),
            "huge count": (HEAD + "grid:\n  a.Value: {from: 0, to: 1, count: 1e12}\n", "count 1000000000000"),
            "huge product": (HEAD + "grid:\n" + "".join(f"  p{i}.Value: {{from: 0, to: 1, count: 50}}\n"
                                                          for i in range(8)), "cases"),
            "huge samples": (HEAD + "random:\n  samples: 1e9\n  ranges: {a.Value: {from: 0, to: 1}}\n", "samples"),
        }
        for name, (text, word) in texts.items():
            with self.subTest(name=name):
                start = time.monotonic()
                got = self.refusal(text)
                self.assertLess(time.monotonic() - start, 20)  # refused, not expanded
                self.assertIn(word, got)
                self.assertLess(len(got), 1000)

    def test_the_case_limit_counts_grid_and_samples_and_can_be_raised(self):
        text = HEAD + "grid:\n  a.Value: {from: 0, to: 1, count: 30}\n  b.Value: {from: 0, to: 1, count: 30}\n" \
                      "random:\n  samples: 100\n  ranges: {c.Value: {from: 0, to: 1}}\n"
        got = self.refusal(text, max_cases=999)
        self.assertIn("1000 cases (30 x 30 grid + 100 random) are more than the 999", got)
        self.assertEqual(len(self.load(text, max_cases=1000)["cases"]), 1000)

    def test_the_tool_answers_hostile_files_with_a_message_and_no_traceback(self):
        with tempfile.TemporaryDirectory() as d:
            for i, (text, _, message) in enumerate(REFUSED[:12] + [(ALIAS_BOMB, "", "unknown key"),
                                                           (HEAD + "grid: " + "[" * 50000, "", "nested too deeply"),
                                                           (GRID_BOMB, "", "not a list")]):
                with self.subTest(text=text[:60]):
                    path = os.path.join(d, f"s{i}.yaml")
                    write(path, text)
                    done = run_sweep(path, "-o", os.path.join(d, "out"))
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertNotIn("Traceback", done.stderr)
                    self.assertIn(message, done.stderr)
                    self.assertLess(len(done.stderr), 1000)
                    self.assertFalse(os.path.exists(os.path.join(d, "out")))  # nothing was run


if __name__ == "__main__":
    unittest.main()
