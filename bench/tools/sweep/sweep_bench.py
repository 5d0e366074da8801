#!/usr/bin/python3
"""Cases per second of the sweep tool, side by side in one run: a plain
sequential loop over the model program, the local pool, and the Dask path on
a LocalCluster with as many single-threaded workers as the pool has slots.

  bench/tools/sweep/sweep_bench.py [PROGRAM PARAM] [--cases N] [--final-time S]

Defaults: the current-loop simulation, 200 cases of 0.01 s model time, each
with its own value of PARAM (default: the first live real parameter that the
program's -L lists).
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SWEEP = os.path.join(TOP, "tools", "sweep", "sweep")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program", nargs="?", default=os.path.join(TOP, "build", "pmsm_sim_boucle_courant_gen", "pmsm_sim_boucle_courant"))
    p.add_argument("param", nargs="?", help="BLOCK.PARAM to vary (default: the first live real parameter -L shows)")
    p.add_argument("--cases", type=int, default=200)
    p.add_argument("--final-time", type=float, default=0.01)
    p.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    a = p.parse_args()
    a.program = os.path.abspath(a.program)
    param = a.param
    if param is None:
        listing = subprocess.run([a.program, "-L"], capture_output=True, text=True, check=True).stdout
        param = next(line.split()[0] for line in listing.splitlines() if line.endswith(", live") and "(real[" in line)
    values = [1.0 + i * 1e-3 for i in range(a.cases)]
    with tempfile.TemporaryDirectory() as d:
        start = time.monotonic()
        for i, v in enumerate(values):
            case = os.path.join(d, "seq", str(i))
            os.makedirs(case)
            subprocess.run([a.program, "-f", repr(a.final_time), "-P", f"{param}={v!r}"], cwd=case,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        sequential = a.cases / (time.monotonic() - start)

        sweep = os.path.join(d, "s.yaml")
        with open(sweep, "w", encoding="utf-8") as f:
            f.write(f"program: {a.program}\nfinal_time: {a.final_time}\ngrid:\n  {param}: [{', '.join(map(repr, values))}]\n")

        def timed(*extra, out):
            start = time.monotonic()
            subprocess.run([SWEEP, sweep, "-o", os.path.join(d, out), "--no-plots", "-j", str(a.jobs), *extra],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            return a.cases / (time.monotonic() - start)

        pool = timed(out="pool")
        from distributed import LocalCluster  # noqa: PLC0415

        with LocalCluster(n_workers=a.jobs, threads_per_worker=1, dashboard_address=None) as cluster:
            dask = timed("--scheduler", cluster.scheduler_address, out="dask")
    print(f"{a.cases} cases of {a.final_time} s model time, varying {param}, {a.jobs} slots ({os.cpu_count()} cores)")
    print(f"  sequential loop : {sequential:8.1f} cases/s")
    print(f"  local pool      : {pool:8.1f} cases/s  ({pool / sequential:.2f}x the loop)")
    print(f"  Dask LocalCluster: {dask:8.1f} cases/s  ({dask / sequential:.2f}x the loop)")


if __name__ == "__main__":
    sys.exit(main())
