#!/usr/bin/python3
"""The sweep tool's speed, side by side in one run: the same sweep (cases of
the current-loop simulation, each with its own value of one parameter, and
three metrics of its recordings) with -j 1, with one slot per core on the
local pool, and on a Dask LocalCluster of as many single-threaded workers.

  bench/tools/sweep/sweep_bench.py [PROGRAM PARAM] [--cases N] [--final-time S] [-j N] [--repeat R]

Defaults: 100 cases of 0.5 s model time, PARAM the first live real
parameter that the program's -L lists. Goals: the pool at least 0.6 x
slots times as fast as -j 1; the Dask path at least as fast as the pool.
With --final-time 50 (and --cases 32) each case takes about half a second
of wall time, the other end of what the pool and Dask are for.
Each figure is the best of R runs (default 3) of the whole tool; the cases'
share is the whole run less that of a one-case sweep of the same kind.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SWEEP = os.path.join(TOP, "tools", "sweep", "sweep")

METRICS = """metrics:
  speed_final: {recording: plot1, column: u2, reduce: final}
  speed_overshoot: {recording: plot1, column: u2, reduce: overshoot}
  q_voltage_peak: {recording: plot3, column: u1, reduce: max_abs}
"""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program", nargs="?", default=os.path.join(TOP, "build", "pmsm_sim_boucle_courant_gen", "pmsm_sim_boucle_courant"))
    p.add_argument("param", nargs="?", help="BLOCK.PARAM to vary (default: the first live real parameter -L shows)")
    p.add_argument("--cases", type=int, default=100)
    p.add_argument("--final-time", type=float, default=0.5)
    p.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    p.add_argument("--repeat", type=int, default=3)
    a = p.parse_args()
    a.program = os.path.abspath(a.program)
    param = a.param
    if param is None:
        listing = subprocess.run([a.program, "-L"], capture_output=True, text=True, check=True).stdout
        param = next(line.split()[0] for line in listing.splitlines() if line.endswith(", live") and "(real[" in line)
    values = [1.0 + i * 1e-3 for i in range(a.cases)]
    with tempfile.TemporaryDirectory() as d:
        sweeps = {}
        for name, grid in (("all", values), ("one", values[:1])):
            sweeps[name] = os.path.join(d, f"{name}.yaml")
            with open(sweeps[name], "w", encoding="utf-8") as f:
                f.write(f"program: {a.program}\nfinal_time: {a.final_time!r}\n"
                        f"grid:\n  {param}: [{', '.join(map(repr, grid))}]\n" + METRICS)

        def timed(name, *extra):
            out = os.path.join(d, "out")
            start = time.monotonic()
            subprocess.run([SWEEP, sweeps[name], "-o", out, "--no-plots", *extra],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            elapsed = time.monotonic() - start
            subprocess.run(["rm", "-rf", out], check=True)
            return elapsed

        from distributed import LocalCluster  # noqa: PLC0415

        # Interleaved, so that a change in the machine's load falls on all;
        # a one-case sweep of each kind gives its fixed cost (start-up,
        # the program's -L check, the pool or the cluster's client).
        best = {}
        with LocalCluster(n_workers=a.jobs, threads_per_worker=1, dashboard_address=None) as cluster:
            kinds = {"-j 1": ["-j", "1"], f"-j {a.jobs}": ["-j", str(a.jobs)],
                     "Dask": ["--scheduler", cluster.scheduler_address, "-j", str(a.jobs)]}
            for _ in range(a.repeat):
                for kind, extra in kinds.items():
                    for name in ("all", "one"):
                        best[kind, name] = min(best.get((kind, name), float("inf")), timed(name, *extra))
    one, pool, dask = (best[k, "all"] for k in kinds)
    phase = {k: best[k, "all"] - best[k, "one"] for k in kinds}
    p1, pn, pd = phase.values()
    print(f"{a.cases} cases of {a.final_time} s model time, varying {param}, three metrics; "
          f"{a.jobs} slots ({os.cpu_count()} cores); best of {a.repeat}")
    print("                      whole run   fixed cost   the cases")
    for kind in kinds:
        print(f"  {kind:<18}  {best[kind, 'all']:7.3f} s   {best[kind, 'one']:7.3f} s   {phase[kind]:7.3f} s")
    print(f"  pool -j {a.jobs} against -j 1: {one / pool:5.2f}x whole run ({one / pool / a.jobs:.2f} x slots), "
          f"{p1 / pn:5.2f}x the cases ({p1 / pn / a.jobs:.2f} x slots); goal 0.6 x slots")
    print(f"  Dask against the pool, same slots: {pool / dask:5.2f}x whole run, {pn / pd:5.2f}x the cases; goal 1.0")


if __name__ == "__main__":
    sys.exit(main())
