"""Reads a sweep file and turns it into the list of cases to run."""
import hashlib
import itertools
import os
import random

import yaml


class SweepError(Exception):
    """A sweep file that cannot be used; the text says why."""


def _values(name, given):
    """The values of one grid parameter: a list, or {from, to, count[, log]}."""
    if isinstance(given, list):
        if not given:
            raise SweepError(f"grid: {name} has an empty list of values")
        return [_number(name, v) for v in given]
    if isinstance(given, dict):
        missing = {"from", "to", "count"} - given.keys()
        if missing:
            raise SweepError(f"grid: {name} needs from, to and count (missing {', '.join(sorted(missing))})")
        lo, hi, count = float(_number(name, given["from"])), float(_number(name, given["to"])), given["count"]
        if not isinstance(count, int) or count < 1:
            raise SweepError(f"grid: {name}: count must be a positive integer")
        if count == 1:
            return [lo]
        if given.get("log"):
            if lo <= 0 or hi <= 0:
                raise SweepError(f"grid: {name}: a log range needs positive bounds")
            ratio = (hi / lo) ** (1 / (count - 1))
            return [lo * ratio ** i for i in range(count - 1)] + [hi]
        step = (hi - lo) / (count - 1)
        return [lo + step * i for i in range(count - 1)] + [hi]
    return [_number(name, given)]


def _number(name, value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise SweepError(f"{name}: {value!r} is not a number")
    return value


def latin_hypercube(ranges, samples, seed):
    """Seeded Latin-hypercube samples: each range cut in `samples` strata,
    one value drawn in each, strata shuffled independently per parameter."""
    rng = random.Random(seed)
    columns = {}
    for name, (lo, hi) in ranges.items():
        strata = list(range(samples))
        rng.shuffle(strata)
        columns[name] = [lo + (hi - lo) * (s + rng.random()) / samples for s in strata]
    return [{name: columns[name][i] for name in ranges} for i in range(samples)]


def case_id(params):
    """A stable name for a case, from its parameter values."""
    text = ";".join(f"{k}={params[k]!r}" for k in sorted(params))
    return hashlib.sha1(text.encode()).hexdigest()[:12]


def load(path):
    """The sweep as a dict: program, final_time, options, cases, metrics."""
    try:
        with open(path, encoding="utf-8") as f:
            doc = yaml.safe_load(f)
    except OSError as e:
        raise SweepError(f"cannot read {path}: {e.strerror}") from e
    except yaml.YAMLError as e:
        raise SweepError(f"{path}: {e}") from e
    if not isinstance(doc, dict):
        raise SweepError(f"{path}: expected a map with program, final_time, grid or random, metrics")
    if "program" not in doc:
        raise SweepError(f"{path}: no program given")
    program = str(doc["program"])
    if not os.path.isabs(program) and not os.path.exists(program):
        beside = os.path.join(os.path.dirname(os.path.abspath(path)), program)
        if os.path.exists(beside):
            program = beside
    final_time = doc.get("final_time")
    if final_time is None or _number("final_time", final_time) <= 0:
        raise SweepError(f"{path}: final_time must be a positive number of seconds")

    grid = doc.get("grid") or {}
    if not isinstance(grid, dict):
        raise SweepError(f"{path}: grid must map BLOCK.PARAM to values")
    names = list(grid)
    cases = [dict(zip(names, combo)) for combo in itertools.product(*(_values(n, grid[n]) for n in names))] if names else []

    rnd = doc.get("random") or {}
    samples = rnd.get("samples", 0)
    if samples:
        ranges = {}
        for name, r in (rnd.get("ranges") or {}).items():
            if not isinstance(r, dict) or "from" not in r or "to" not in r:
                raise SweepError(f"random: {name} needs from and to")
            ranges[name] = (_number(name, r["from"]), _number(name, r["to"]))
        if not ranges:
            raise SweepError("random: samples given but no ranges")
        cases += latin_hypercube(ranges, int(samples), rnd.get("seed", 0))
    if not cases:
        raise SweepError(f"{path}: no cases: give a grid or random samples")

    metrics = doc.get("metrics") or {}
    for name, m in metrics.items():
        if not isinstance(m, dict) or "recording" not in m or "column" not in m or "reduce" not in m:
            raise SweepError(f"metrics: {name} needs recording, column and reduce")
    options = [str(o) for o in doc.get("options", [])]
    return {"program": program, "final_time": final_time, "options": options,
            "cases": cases, "metrics": metrics, "parameters": names + [n for n in (rnd.get("ranges") or {}) if n not in names]}
