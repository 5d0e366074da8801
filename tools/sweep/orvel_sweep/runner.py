"""Runs one case: the model program in a directory of its own with its -P
options, then its metrics. Self-contained, so a Dask worker can run it with
nothing but the model program at hand."""
import os
import subprocess
import time

from . import metrics


def parameter_text(value):
    """A value as the program reads it: integers as such, reals round-trip."""
    if isinstance(value, bool):
        return str(int(value))
    return str(value) if isinstance(value, int) else repr(float(value))


def command(program, final_time, options, params):
    cmd = [program, "-f", repr(float(final_time))] + list(options)
    for name in sorted(params):
        cmd += ["-P", f"{name}={parameter_text(params[name])}"]
    return cmd


def run_case(program, final_time, options, params, wanted, case_dir, timeout=None,
             compute=metrics.compute):
    """The case's row: parameters, metrics, status, run time, stderr when failed.
    compute is bound here, so that it travels with the function to a worker."""
    os.makedirs(case_dir, exist_ok=True)
    row = dict(params)
    start = time.monotonic()
    try:
        done = subprocess.run(command(program, final_time, options, params), cwd=case_dir,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=timeout, start_new_session=True,
                              check=False)
        status, error = done.returncode, done.stderr.decode(errors="replace")
    except FileNotFoundError:
        status, error = 127, f"cannot run {program}: no such program"
    except subprocess.TimeoutExpired:
        status, error = -9, f"killed after {timeout} s"
    row["run_time_s"] = time.monotonic() - start
    row["status"] = status
    row["error"] = error.strip() if status != 0 else ""
    if status == 0:
        try:
            row.update(compute(wanted, case_dir))
        except (OSError, ValueError) as e:
            row["status"] = 1
            row["error"] = f"metrics: {e}"
    with open(os.path.join(case_dir, "stderr.txt"), "w", encoding="utf-8") as f:
        f.write(error)
    return row
