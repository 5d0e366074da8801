"""Runs the cases on a local pool of worker processes (default) or a Dask
distributed cluster. Each case and its metrics run in one worker, so the
metrics of many cases are computed in parallel. Cases are handed out one per
free slot, so that once a stop is asked for no new case starts.

A stop (SIGINT, SIGTERM or SIGHUP to the sweep) is passed on to the running
cases as SIGINT; each case still running after the grace bound, or at a
second stop signal, is killed. Such cases are recorded as stopped."""
import concurrent.futures
import ctypes
import mmap
import multiprocessing
import os
import signal
import sys
import time

from . import metrics, runner

STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# Seconds a stopped case has to end after its SIGINT before it is killed.
DEFAULT_GRACE_S = 5.0


def default_time_limit(final_time):
    """Seconds a case may run unless --time-limit says otherwise: ample for
    a model run paced to the clock (-R), bounded for one that hangs."""
    return 60.0 + 10.0 * float(final_time)


class Progress:
    """One status line on stderr: done, failed, estimated time left."""

    def __init__(self, total, stream=sys.stderr):
        self.total, self.done, self.failed = total, 0, 0
        self.start = time.monotonic()
        self.stream = stream

    def case_finished(self, row):
        self.done += 1
        self.failed += row["outcome"] == runner.FAILED
        elapsed = time.monotonic() - self.start
        left = elapsed / self.done * (self.total - self.done)
        width = 30
        bar = "#" * (width * self.done // max(1, self.total))
        self.stream.write(f"\r[{bar:<{width}}] {self.done}/{self.total} done, {self.failed} failed, "
                          f"about {left:.0f} s left ")
        self.stream.flush()

    def finish(self):
        if self.done:
            self.stream.write("\n")


class StopRequest:
    """The stop signals, turned into a level: GO_ON, STOP at the first,
    KILL at the second. publish() hands a new level to on_level(level),
    outside the signal handler."""

    def __init__(self, on_level, grace):
        self.level, self.published, self.signal = runner.GO_ON, runner.GO_ON, None
        self.on_level, self.grace = on_level, grace
        self.previous = {}

    def publish(self):
        if self.published != self.level:
            self.published = self.level
            self.on_level(self.level)

    def __enter__(self):
        for signo in STOP_SIGNALS:
            self.previous[signo] = signal.signal(signo, self._handle)
        return self

    def __exit__(self, *exc):
        for signo, handler in self.previous.items():
            signal.signal(signo, handler)

    def _handle(self, signo, _frame):
        if self.level == runner.GO_ON:
            self.signal = signo
            self.level = runner.STOP
            sys.stderr.write(f"\nsweep: {signal.Signals(signo).name}: stopping: no new cases; the running ones "
                             f"get SIGINT, and SIGKILL after {self.grace:g} s or at a second Ctrl-C\n")
        elif self.level == runner.STOP:
            self.level = runner.KILL
            sys.stderr.write(f"\nsweep: {signal.Signals(signo).name}: killing the running cases\n")

    @property
    def requested(self):
        return self.level != runner.GO_ON


def _job(sweep, out_dir, case, params, time_limit, grace):
    return {"program": sweep["program"], "final_time": sweep["final_time"], "options": sweep["options"],
            "params": params, "metrics": sweep["metrics"], "case_dir": os.path.join(out_dir, "cases", case),
            "time_limit": time_limit, "grace": grace}


# The worker side of the local pool: the stop level shared with the sweep,
# and the sweep's process id, so that a worker whose sweep has died kills
# its case instead of leaving it behind.
_shared_level = None
_sweep_pid = None
_busy = False
_terminated = False


def _prctl_death_signal(signo):
    ctypes.CDLL(None, use_errno=True).prctl(1, signo, 0, 0, 0)  # PR_SET_PDEATHSIG


def _die_with_sweep(signo):
    """An idle worker ends with its sweep; a busy one must first kill its
    case, so it is not killed but looks for its sweep."""
    _prctl_death_signal(signo)
    if signo and (os.getppid() != _sweep_pid or _terminated):
        os._exit(1)


def _terminate(*_):
    """SIGTERM to a worker (the pool shutting down after a worker died):
    an idle worker ends at once, a busy one kills its case first."""
    global _terminated  # noqa: PLW0603
    _terminated = True
    if not _busy:
        os._exit(1)


def _worker_start(level, sweep_pid):
    global _shared_level, _sweep_pid  # noqa: PLW0603
    for signo in STOP_SIGNALS:  # the sweep decides what its cases get
        signal.signal(signo, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, _terminate)
    _shared_level, _sweep_pid = level, sweep_pid
    _die_with_sweep(signal.SIGKILL)


def _local_level():
    return runner.KILL if _terminated or os.getppid() != _sweep_pid else _shared_level.value


def _run_local(job):
    global _busy  # noqa: PLW0603
    _busy = True
    _die_with_sweep(0)
    # A case dies with its worker: the worker is single-threaded, so the
    # death signal can be set between fork and exec.
    row = runner.run_case(job, _local_level, before_exec=lambda: _prctl_death_signal(signal.SIGKILL))
    _die_with_sweep(signal.SIGKILL)
    _busy = False
    return row


def _set_dask_level(name, level, dask_worker=None):
    """Run on every worker by the sweep: the stop level its cases look at,
    kept on the worker itself so that looking costs no round trip."""
    levels = dict(getattr(dask_worker, "orvel_sweep_levels", {}))
    levels[name] = max(levels.get(name, runner.GO_ON), level)
    dask_worker.orvel_sweep_levels = levels


def _dask_level(name):
    import distributed  # noqa: PLC0415

    worker = distributed.get_worker()
    return lambda: getattr(worker, "orvel_sweep_levels", {}).get(name, runner.GO_ON)


def _run_dask(jobs, name):
    level = _dask_level(name)
    return [runner.run_case(job, level) for job in jobs]


# Short cases go to Dask in batches of about this many seconds of work, so
# that the scheduler's round trip per task does not outweigh the case.
DASK_BATCH_S = 0.05


def run(sweep, out_dir, cases, on_row, workers=None, scheduler=None, time_limit=None,
        grace=DEFAULT_GRACE_S, should_go_on=lambda: True):
    """Runs (case id, params) pairs; on_row(case, row) as each one ends.
    should_go_on() is asked before each new case. Returns the signal number
    of a stop request, or None when no stop was asked for."""
    progress = Progress(len(cases))
    pending = list(reversed(cases))
    job = lambda case, params: _job(sweep, out_dir, case, params, time_limit, grace)  # noqa: E731
    if scheduler is None:
        context = multiprocessing.get_context("fork")
        # Anonymous shared memory: forked workers see the sweep's writes,
        # and no file backs it (a full disk cannot refuse it).
        level = ctypes.c_int.from_buffer(mmap.mmap(-1, ctypes.sizeof(ctypes.c_int)))
        workers = max(1, min(workers or os.cpu_count() or 1, len(cases)))

        def on_level(value):
            level.value = value
        with StopRequest(on_level, grace) as stop, concurrent.futures.ProcessPoolExecutor(
                max_workers=workers, mp_context=context, initializer=_worker_start,
                initargs=(level, os.getpid())) as pool:
            submit = lambda batch: pool.submit(_run_local, job(*batch[0]))  # noqa: E731
            _drive(pending, submit, workers, stop, progress, on_row, concurrent.futures.wait, should_go_on,
                   lambda left, mean: 1)
    else:
        import uuid  # noqa: PLC0415

        import cloudpickle  # noqa: PLC0415
        import distributed  # noqa: PLC0415

        # The workers need only the model program: the case runner travels
        # with each task.
        for module in (runner, metrics, sys.modules[__name__]):
            cloudpickle.register_pickle_by_value(module)
        name = f"orvel-sweep-{uuid.uuid4().hex}"
        with distributed.Client(scheduler) as client:
            def on_level(value):
                client.run(_set_dask_level, name, value)
            # A case queued on each worker thread behind the running one
            # hides the round trip to the scheduler; a stop still starts
            # no queued case (it is recorded as stopped before it starts).
            threads = workers or max(1, sum(client.nthreads().values()))
            slots = 2 * threads
            submit = lambda batch: client.submit(_run_dask, [job(c, p) for c, p in batch], name, pure=False)  # noqa: E731

            def batch_size(left, mean):
                """Cases per task: about DASK_BATCH_S of work, and still two
                tasks per worker thread for what is left, so that the last
                ones spread out."""
                if mean is None:
                    return 1
                return max(1, min(int(DASK_BATCH_S / max(mean, 1e-6)), left // (2 * threads)))

            def wait(futures, return_when, timeout):
                try:
                    done = distributed.wait(futures, return_when=return_when, timeout=timeout)
                except distributed.TimeoutError:
                    return [], futures
                return done.done, done.not_done
            with StopRequest(on_level, grace) as stop:
                _drive(pending, submit, slots, stop, progress, on_row, wait, should_go_on, batch_size)
    progress.finish()
    return stop.signal


def _drive(pending, submit, slots, stop, progress, on_row, wait, should_go_on, batch_size):
    """Keeps `slots` tasks of one or more cases each under way until every
    case is done or a stop is asked for."""
    running = {}
    finished, busy = 0, 0.0  # for the mean run time of a case
    while pending or running:
        while pending and not stop.requested and len(running) < slots and should_go_on():
            size = batch_size(len(pending), busy / finished if finished else None)
            batch = [pending.pop() for _ in range(min(size, len(pending)))]
            try:
                running[submit(batch)] = batch
            except Exception as e:  # noqa: BLE001 - a pool that broke runs nothing more
                sys.stderr.write(f"\nsweep: no more cases can be handed out: {type(e).__name__}: {e}\n")
                _failed(batch, e, on_row, progress)
                pending.clear()
        if not running:
            break
        # The timeout lets a stop signal's handler run while nothing ends.
        stop.publish()
        done, _ = wait(list(running), return_when="FIRST_COMPLETED", timeout=0.5)
        stop.publish()
        for future in done:
            batch = running.pop(future)
            try:
                rows = future.result()
                rows = rows if isinstance(rows, list) else [rows]
            except Exception as e:  # noqa: BLE001 - a worker that died fails its cases
                _failed(batch, e, on_row, progress)
                continue
            for (case, _), row in zip(batch, rows):
                finished += 1
                busy += float(row.get("run_time_s") or 0.0)
                on_row(case, row)
                progress.case_finished(row)


def _failed(batch, error, on_row, progress):
    for case, params in batch:
        row = dict(params, status=-1, outcome=runner.FAILED, run_time_s=0.0,
                   error=f"the case could not run: {type(error).__name__}: {error}")
        on_row(case, row)
        progress.case_finished(row)
