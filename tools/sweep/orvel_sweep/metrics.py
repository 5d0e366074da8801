"""Figures of merit of one case, computed from its recordings."""
import csv
import math


def read_recording(path):
    """Columns of a recording (header time,u1,...) as lists of floats."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if not rows:
        raise ValueError(f"{path} is empty")
    header = rows[0]
    columns = {name: [] for name in header}
    for row in rows[1:]:
        if len(row) != len(header):
            continue  # a row cut short by a run that was stopped
        for name, text in zip(header, row):
            columns[name].append(float(text))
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
    """{metric name: value} for one case, from its recordings."""
    results, cache = {}, {}
    for name, m in metrics.items():
        rec = m["recording"]
        if rec not in cache:
            path = rec if rec.endswith(".csv") else rec + ".csv"
            cache[rec] = read_recording(f"{case_dir}/{path}")
        cols = cache[rec]
        if m["column"] not in cols:
            raise ValueError(f"{rec} has no column {m['column']}")
        values = cols[m["column"]]
        if "minus" in m:
            other = cols[m["minus"]]
            values = [a - b for a, b in zip(values, other)]
        results[name] = reduce(m["reduce"], cols["time"], values, m.get("band", 0.02))
    return results
