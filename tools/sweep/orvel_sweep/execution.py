"""Runs the cases on a local pool (default) or a Dask distributed cluster.
Cases are handed out one per free slot, so that after Ctrl-C no new case
starts while the cases already running finish."""
import concurrent.futures
import os
import signal
import sys
import time

from . import metrics, runner


class Progress:
    """One status line on stderr: done, failed, estimated time left."""

    def __init__(self, total, stream=sys.stderr):
        self.total, self.done, self.failed = total, 0, 0
        self.start = time.monotonic()
        self.stream = stream

    def case_finished(self, row):
        self.done += 1
        self.failed += row["status"] != 0
        elapsed = time.monotonic() - self.start
        left = elapsed / self.done * (self.total - self.done)
        width = 30
        bar = "#" * (width * self.done // self.total)
        self.stream.write(f"\r[{bar:<{width}}] {self.done}/{self.total} done, {self.failed} failed, "
                          f"about {left:.0f} s left ")
        self.stream.flush()

    def finish(self):
        self.stream.write("\n")


class StopRequest:
    """Turns the first Ctrl-C into a request to stop handing out cases."""

    def __init__(self):
        self.requested = False
        self.previous = None

    def __enter__(self):
        self.previous = signal.signal(signal.SIGINT, self._handle)
        return self

    def __exit__(self, *exc):
        signal.signal(signal.SIGINT, self.previous)

    def _handle(self, *_):
        if not self.requested:
            sys.stderr.write("\nsweep: stopping: no new cases; waiting for the running ones\n")
        self.requested = True


def _job(sweep, out_dir, case, params):
    return (sweep["program"], sweep["final_time"], sweep["options"], params, sweep["metrics"],
            os.path.join(out_dir, "cases", case))


def run(sweep, out_dir, cases, on_row, workers=None, scheduler=None, timeout=None):
    """Runs (case id, params) pairs; on_row(case, row) as each one ends.
    Returns True when every case ran, False when a stop request cut it short."""
    progress = Progress(len(cases))
    pending = list(reversed(cases))
    with StopRequest() as stop:
        if scheduler is None:
            workers = workers or os.cpu_count() or 1
            with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
                submit = lambda case, params: pool.submit(runner.run_case, *_job(sweep, out_dir, case, params), timeout)  # noqa: E731
                _drive(pending, submit, workers, stop, progress, on_row, concurrent.futures.wait)
        else:
            import cloudpickle  # noqa: PLC0415
            import distributed  # noqa: PLC0415

            # The workers need only the model program: the case runner
            # travels with each task.
            cloudpickle.register_pickle_by_value(runner)
            cloudpickle.register_pickle_by_value(metrics)
            with distributed.Client(scheduler) as client:
                slots = workers or max(1, sum(client.nthreads().values()))
                submit = lambda case, params: client.submit(runner.run_case, *_job(sweep, out_dir, case, params), timeout, pure=False)  # noqa: E731

                def wait(futures, return_when):
                    done = distributed.wait(futures, return_when=return_when)
                    return done.done, done.not_done
                _drive(pending, submit, slots, stop, progress, on_row, wait)
    progress.finish()
    return not stop.requested


def _drive(pending, submit, slots, stop, progress, on_row, wait):
    running = {}
    while pending or running:
        while pending and not stop.requested and len(running) < slots:
            case, params = pending.pop()
            running[submit(case, params)] = case
        if not running:
            break
        done, _ = wait(list(running), return_when="FIRST_COMPLETED")
        for future in done:
            case = running.pop(future)
            row = future.result()
            on_row(case, row)
            progress.case_finished(row)
