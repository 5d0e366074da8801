"""Stopping a sweep: each stop signal is passed on to the running cases
(SIGINT, then SIGKILL after the grace bound or at a second signal), the
cases are recorded as stopped, none is left running, and a case that hangs
is killed at its time limit. Over a fake program that can hang on cue, and
over the real parameter test model."""
import os
import signal
import subprocess
import tempfile
import time
import unittest

from sweep_support import FAKE_PROGRAM, PARAM_MODEL, SWEEP, alive, table, write

from orvel_sweep import execution  # noqa: E402

BOUND_S = 30  # failure bound for anything the tests wait for


def wait_for(condition, what):
    deadline = time.monotonic() + BOUND_S
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within {BOUND_S} s")
        time.sleep(0.02)


class Stop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.out = os.path.join(self.dir.name, "out")
        self.fake = os.path.join(self.dir.name, "fake_model")
        write(self.fake, FAKE_PROGRAM, 0o755)
        self.sweep = os.path.join(self.dir.name, "s.yaml")
        write(self.sweep, f"program: {self.fake}\nfinal_time: 1\ngrid:\n  a.Value: [1, 2, 3, 4, 5, 6]\n")

    def start(self, *args, stops=True, cases=2, group=False):
        env = dict(os.environ)
        env.pop("FAKE_STOPS", None)
        if stops:
            env["FAKE_STOPS"] = "1"
        p = subprocess.Popen([SWEEP, self.sweep, "-o", self.out, "-j", str(cases), "--no-plots", *args], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=group)
        self.addCleanup(lambda: p.poll() is None and p.kill())
        wait_for(lambda: len(self.marks("pid.txt")) == cases, "running cases")
        return p

    def marks(self, name):
        """{case: text} of a file the fake program writes in its case directory."""
        cases = os.path.join(self.out, "cases")
        found = {}
        for case in os.listdir(cases) if os.path.isdir(cases) else []:
            path = os.path.join(cases, case, name)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    found[case] = f.read()
            if name == "pid.txt" and case in found and not found[case]:
                del found[case]  # written but not yet filled
        return found

    def check_stopped(self, p, signo, how):
        pids = [int(v) for v in self.marks("pid.txt").values()]
        _, err = p.communicate(timeout=BOUND_S)
        self.assertEqual(p.returncode, 128 + signo, err)
        self.assertNotIn("Traceback", err)
        rows = table(os.path.join(self.out, "results.csv"))
        self.assertEqual(len(rows), 2, err)  # the two running cases, no new one
        self.assertEqual(len(os.listdir(os.path.join(self.out, "cases"))), 2)
        for _, r in rows:
            self.assertEqual((r["outcome"], r["error"]), ("stopped", f"stopped by the sweep: {how}"))
        self.assertEqual(self.marks("sigint.txt"), {c: "SIGINT\n" for c, _ in rows})  # SIGINT came first
        for pid in pids:  # nothing of a case outlives the sweep
            self.assertFalse(alive(pid), pid)
        return rows

    def test_each_stop_signal_interrupts_the_running_cases_and_records_them_as_stopped(self):
        for signo in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(signo).name):
                p = self.start()
                p.send_signal(signo)
                self.check_stopped(p, signo, "interrupted (SIGINT)")
                # Resume runs the stopped cases again, and the rest.
                again = subprocess.run([SWEEP, self.sweep, "-o", self.out, "--resume", "--no-plots", "--timeout", "2",
                                        "--grace", "0.5"], capture_output=True, text=True, timeout=BOUND_S * 2,
                                       check=False)
                self.assertEqual(len(table(os.path.join(self.out, "results.csv"))), 6, again.stderr)
                self.assertEqual([r["outcome"] for _, r in table(os.path.join(self.out, "results.csv"))],
                                 ["failed"] * 6)  # each ran to its time limit this time
                subprocess.run(["rm", "-rf", self.out], check=True)

    def test_ctrl_c_at_a_terminal_reaches_the_whole_group_and_stops_the_sweep_once(self):
        # A terminal sends SIGINT to the sweep and its worker processes alike.
        p = self.start(group=True)
        os.killpg(p.pid, signal.SIGINT)
        self.check_stopped(p, signal.SIGINT, "interrupted (SIGINT)")

    def test_cases_that_ignore_sigint_are_killed_after_the_grace_bound(self):
        p = self.start("--grace", "1", stops=False)
        p.send_signal(signal.SIGINT)
        self.check_stopped(p, signal.SIGINT, "killed (SIGKILL)")

    def test_a_second_ctrl_c_kills_at_once(self):
        p = self.start("--grace", "600", stops=False)
        p.send_signal(signal.SIGINT)
        wait_for(lambda: len(self.marks("sigint.txt")) == 2, "SIGINT passed on to the cases")
        p.send_signal(signal.SIGINT)  # well before the grace bound ends
        self.check_stopped(p, signal.SIGINT, "killed (SIGKILL)")

    def test_a_case_that_hangs_is_killed_at_its_time_limit_and_recorded_as_failed(self):
        write(self.sweep, f"program: {self.fake}\nfinal_time: 1\ngrid:\n  a.Value: [1, 2]\n")
        done = subprocess.run([SWEEP, self.sweep, "-o", self.out, "--timeout", "0.5", "--grace", "0.5", "--no-plots"],
                              capture_output=True, text=True, timeout=BOUND_S, check=False)
        self.assertEqual(done.returncode, 1, done.stderr)
        rows = table(os.path.join(self.out, "results.csv"))
        for _, r in rows:
            self.assertEqual((r["outcome"], r["error"]), ("failed", "time limit of 0.5 s reached: killed (SIGKILL)"))
            self.assertGreaterEqual(float(r["run_time_s"]), 1.0)  # its limit, then its grace
        self.assertEqual(self.marks("sigint.txt"), {c: "SIGINT\n" for c, _ in rows})
        for pid in self.marks("pid.txt").values():
            self.assertFalse(alive(int(pid)))
        # The default limit, as the help text and docs/sweeps.md give it.
        self.assertEqual(execution.default_time_limit(0.5), 65.0)

    def test_a_sweep_killed_outright_leaves_no_case_running(self):
        p = self.start(stops=False)
        pids = [int(v) for v in self.marks("pid.txt").values()]
        p.kill()  # no handler runs: the workers see their sweep gone
        p.communicate(timeout=BOUND_S)
        wait_for(lambda: not any(alive(pid) for pid in pids), "end of the orphaned cases")

    def test_a_worker_that_dies_fails_its_case_and_takes_it_along(self):
        p = self.start(stops=False)
        pids = {c: int(v) for c, v in self.marks("pid.txt").items()}
        case, pid = sorted(pids.items())[0]
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            worker = int(f.read().rsplit(")", 1)[1].split()[1])
        os.kill(worker, signal.SIGKILL)
        out, err = p.communicate(timeout=BOUND_S)
        self.assertEqual(p.returncode, 1, err)
        self.assertNotIn("Traceback", err)
        rows = dict(table(os.path.join(self.out, "results.csv")))
        self.assertEqual(rows[case]["outcome"], "failed")
        self.assertIn("the case could not run", rows[case]["error"])
        self.assertIn("not run", out)
        wait_for(lambda: not any(alive(p) for p in pids.values()), "end of every case")

    def test_the_dask_path_passes_the_stop_on_to_its_workers_cases(self):
        from distributed import LocalCluster  # noqa: PLC0415

        os.environ["FAKE_STOPS"] = "1"  # for the workers' cases
        self.addCleanup(os.environ.pop, "FAKE_STOPS", None)
        with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster:
            p = subprocess.Popen([SWEEP, self.sweep, "-o", self.out, "--scheduler", cluster.scheduler_address,
                                  "--no-plots"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.addCleanup(lambda: p.poll() is None and p.kill())
            wait_for(lambda: len(self.marks("pid.txt")) == 2, "running cases")
            pids = [int(v) for v in self.marks("pid.txt").values()]
            p.send_signal(signal.SIGINT)
            _, err = p.communicate(timeout=BOUND_S)
        self.assertEqual(p.returncode, 130, err)
        rows = table(os.path.join(self.out, "results.csv"))
        interrupted = [c for c, r in rows if r["error"] == "stopped by the sweep: interrupted (SIGINT)"]
        self.assertEqual(sorted(interrupted), sorted(self.marks("pid.txt")))
        for _, r in rows:  # the cases queued behind them never started
            self.assertEqual(r["outcome"], "stopped")
            self.assertIn(r["error"], ("stopped by the sweep: interrupted (SIGINT)",
                                       "stopped by the sweep before it started"))
        self.assertLess(len(rows), 6)
        for pid in pids:
            self.assertFalse(alive(pid))

    def test_a_real_model_program_is_stopped_in_order(self):
        write(self.sweep, f"program: {PARAM_MODEL}\nfinal_time: 1e6\noptions: [-r, 1M]\n"
                          "grid:\n  a.Value: [1, 2, 3]\nmetrics:\n  total: {recording: sum, column: u1, reduce: mean}\n")
        p = subprocess.Popen([SWEEP, self.sweep, "-o", self.out, "-j", "2", "--no-plots"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: p.poll() is None and p.kill())
        cases = os.path.join(self.out, "cases")
        wait_for(lambda: os.path.isdir(cases) and sum(
            os.path.exists(os.path.join(cases, c, "sum.csv")) for c in os.listdir(cases)) == 2, "running cases")
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=BOUND_S)
        self.assertEqual(p.returncode, 130, err)
        self.assertIn("2 cases in", out)
        self.assertIn("1 not run (stopped early)", out)
        rows = table(os.path.join(self.out, "results.csv"))
        self.assertEqual([(r["status"], r["outcome"], r["error"]) for _, r in rows],
                         [("0", "stopped", "stopped by the sweep: interrupted (SIGINT)")] * 2)
        for case, _ in rows:  # the program ended its run in order: whole rows only
            with open(os.path.join(cases, case, "sum.csv"), "rb") as f:
                self.assertTrue(f.read().endswith(b"\n"))


if __name__ == "__main__":
    unittest.main()
