"""Runs one case: the model program in a directory of its own with its -P
options, then its metrics, in the same process, so that the metrics of many
cases are computed in parallel. Self-contained, so a Dask worker can run it
with nothing but the model program at hand.

A case runs in a process group of its own, which the runner stops as a
whole: SIGINT first (the program ends its run in order and completes its
recordings), SIGKILL when the group has not ended within the grace bound or
when a kill is asked for. Nothing of a case outlives it."""
import os
import select
import signal
import subprocess
import time

from . import metrics

# Outcomes of a case in the results table.
DONE, FAILED, STOPPED = "done", "failed", "stopped"
# What the stop_level callable returns: go on, stop in order, kill at once.
GO_ON, STOP, KILL = 0, 1, 2
# Characters of a failed case's stderr kept in the table (all of it is in
# the case's stderr.txt).
ERROR_CHARS = 2000
# How often the stop level is looked at while a case runs.
POLL_S = 0.1
# The model program's own word for a recording cut short.
RECORDING_FAILED = ("toFile: writing \"", "\" failed: ")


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


def _signal_group(pgid, signo):
    try:
        os.killpg(pgid, signo)
    except (ProcessLookupError, PermissionError):
        pass


def _wait(proc, stop_level, time_limit, grace):
    """Waits for the case, stopping it when asked or when its time is up.
    Returns (why it was ended early or None, the signal sent first)."""
    try:
        exited = os.pidfd_open(proc.pid)
    except (AttributeError, OSError):
        exited = None
    start = time.monotonic()
    ended, interrupted_at, killed = None, None, False
    try:
        while True:
            if exited is not None:
                ready, _, _ = select.select([exited], [], [], POLL_S)
                if ready:
                    break
            else:
                try:
                    proc.wait(POLL_S)
                    break
                except subprocess.TimeoutExpired:
                    pass
            now = time.monotonic()
            level = stop_level()
            if ended is None and level >= STOP:
                ended = STOPPED
            elif ended is None and time_limit and now - start > time_limit:
                ended = "timeout"
            if ended is not None and interrupted_at is None:
                interrupted_at = now
                _signal_group(proc.pid, signal.SIGINT)
            if ended is not None and not killed and (level >= KILL or now - interrupted_at > grace):
                killed = True
                _signal_group(proc.pid, signal.SIGKILL)
        # The leader has ended but is not reaped yet, so its group id cannot
        # be taken by another process: whatever the case left behind goes.
        _signal_group(proc.pid, signal.SIGKILL)
        proc.wait()
    finally:
        if exited is not None:
            os.close(exited)
    return ended, killed


def _tail(path):
    try:
        with open(path, "rb") as f:
            f.seek(0, os.SEEK_END)
            size = f.tell()
            f.seek(max(0, size - 4 * ERROR_CHARS))
            text = f.read().decode("utf-8", errors="replace")
    except OSError as e:
        return f"(stderr.txt unreadable: {e.strerror})"
    text = text.strip()
    return text if len(text) <= ERROR_CHARS else "..." + text[-ERROR_CHARS:]


def _clear(case_dir):
    """Files of an earlier run of the case go, so that its metrics can only
    come from this run's recordings."""
    with os.scandir(case_dir) as entries:
        for entry in entries:
            if entry.is_file(follow_symlinks=False) or entry.is_symlink():
                os.unlink(entry.path)


def run_case(job, stop_level=lambda: GO_ON, before_exec=None):
    """The case's row: parameters, metrics, status, outcome, run time, error.
    job: program, final_time, options, params, metrics, case_dir,
    time_limit (s, None for none), grace (s). before_exec runs in the
    case's process before the program starts (only where no other thread
    runs)."""
    case_dir = job["case_dir"]
    row = dict(job["params"])
    if stop_level() >= STOP:  # handed out just before the stop
        return dict(row, run_time_s=0.0, status="", outcome=STOPPED, error="stopped by the sweep before it started")
    start = time.monotonic()
    ended, killed, error = None, False, ""
    try:
        os.makedirs(case_dir, exist_ok=True)
        _clear(case_dir)
        err_path = os.path.join(case_dir, "stderr.txt")
        with open(err_path, "wb") as err:
            proc = subprocess.Popen(command(job["program"], job["final_time"], job["options"], job["params"]),
                                    cwd=case_dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=err, start_new_session=True, preexec_fn=before_exec)
        ended, killed = _wait(proc, stop_level, job["time_limit"], job["grace"])
        status = proc.returncode
        error = _tail(err_path)
    except FileNotFoundError:
        status, error = 127, f"cannot run {job['program']}: no such program"
    except OSError as e:
        status, error = 126, f"cannot run the case in {case_dir}: {e.strerror}"
    row["run_time_s"] = time.monotonic() - start
    row["status"] = status
    how = "killed (SIGKILL)" if killed else "interrupted (SIGINT)"
    if ended == STOPPED:
        row["outcome"], row["error"] = STOPPED, f"stopped by the sweep: {how}"
    elif ended == "timeout":
        row["outcome"] = FAILED
        row["error"] = f"time limit of {job['time_limit']:g} s reached: {how}" + (f"; {error}" if error else "")
    elif status != 0:
        row["outcome"], row["error"] = FAILED, error or f"exit status {status}"
    elif all(part in error for part in RECORDING_FAILED):
        row["outcome"], row["error"] = FAILED, error
    else:
        values, problems = metrics.compute(job["metrics"], case_dir)
        row.update(values)
        row["outcome"] = FAILED if problems else DONE
        row["error"] = "; ".join(f"metric {name}: {why}" for name, why in problems.items())
    return row
