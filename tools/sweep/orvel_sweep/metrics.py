"""Figures of merit of one case, computed from its recordings."""
import csv
import math
import os


def read_recording(path, wanted=None):
    """Columns of a recording (header time,u1,...) as lists of floats; only
    the columns named in wanted when it is given. A last row cut short (a
    run that was stopped) is left out."""
    with open(path, newline="", encoding="utf-8", errors="replace") as f:
        reader = csv.reader(f)
        header = next(reader, None)
        if not header:
            raise ValueError(f"{os.path.basename(path)} is empty")
        names = [n for n in header if wanted is None or n in wanted]
        picks = [(n, header.index(n)) for n in names]
        columns = {n: [] for n in names}
        width = len(header)
        for line, row in enumerate(reader, start=2):
            if len(row) != width:
                continue
            try:
                for name, i in picks:
                    columns[name].append(float(row[i]))
            except ValueError as e:
                raise ValueError(f"{os.path.basename(path)} line {line}: {e}") from e
    return columns


def overshoot(values):
    """Percent overshoot of a step response: how far the response goes past its
    final value, relative to the size of the step (first to final value)."""
    first, final = values[0], values[-1]
    step = final - first
    if step == 0:
        return 0.0
    peak = max(values) if step > 0 else min(values)
    return max(0.0, (peak - final) / step * 100.0)


def settling_time(times, values, band):
    """First time after which the response stays within band * |step| of its
    final value."""
    first, final = values[0], values[-1]
    tolerance = abs(final - first) * band
    settled = times[0]
    for t, v in zip(times, values):
        if abs(v - final) > tolerance:
            settled = None
        elif settled is None:
            settled = t
    return settled if settled is not None else times[-1]


def reduce(kind, times, values, band=0.02):
    if not values:
        raise ValueError("the recording has no rows")
    if kind == "rms":
        return math.sqrt(sum(v * v for v in values) / len(values))
    if kind == "mean":
        return sum(values) / len(values)
    if kind == "max":
        return max(values)
    if kind == "min":
        return min(values)
    if kind == "final":
        return values[-1]
    if kind == "max_abs":
        return max(abs(v) for v in values)
    if kind == "iae":
        return sum(abs(v) for v in values) * (times[1] - times[0] if len(times) > 1 else 0.0)
    if kind == "ise":
        return sum(v * v for v in values) * (times[1] - times[0] if len(times) > 1 else 0.0)
    if kind == "overshoot":
        return overshoot(values)
    if kind == "settling_time":
        return settling_time(times, values, band)
    raise ValueError(f"unknown reduce {kind!r} (rms, mean, max, min, final, max_abs, iae, ise, overshoot, settling_time)")


def compute(metrics, case_dir):
    """({metric name: value}, {metric name: why it cannot be computed}) for
    one case: a metric that cannot be computed fails alone."""
    results, problems, cache = {}, {}, {}
    wanted = {}
    for m in metrics.values():
        wanted.setdefault(m["recording"], {"time"}).update(c for c in (m["column"], m.get("minus")) if c)
    for name, m in metrics.items():
        rec = m["recording"]
        file = rec if rec.endswith(".csv") else rec + ".csv"
        try:
            if rec not in cache:
                try:
                    cache[rec] = read_recording(os.path.join(case_dir, file), wanted[rec])
                except FileNotFoundError:
                    cache[rec] = ValueError(f"no recording {file} (the case wrote "
                                            f"{', '.join(_recordings(case_dir)) or 'none'})")
                except (OSError, ValueError) as e:
                    cache[rec] = ValueError(str(e) if isinstance(e, ValueError) else f"{file}: {e.strerror}")
            cols = cache[rec]
            if isinstance(cols, Exception):
                raise cols
            for column in (m["column"], m.get("minus")):
                if column and column not in cols:
                    raise ValueError(f"{file} has no column {column}")
            values = cols[m["column"]]
            if "minus" in m:
                values = [a - b for a, b in zip(values, cols[m["minus"]])]
            results[name] = reduce(m["reduce"], cols.get("time", []), values, m.get("band", 0.02))
        except (ValueError, ArithmeticError) as e:
            problems[name] = str(e)
    return results, problems


def _recordings(case_dir):
    try:
        return sorted(f for f in os.listdir(case_dir) if f.endswith(".csv"))
    except OSError:
        return []
