"""Reads a sweep file and turns it into the list of cases to run.

Every refusal names the file, the line and the key at fault. The file is
walked as YAML nodes, not loaded, so that aliases are counted as often as
they are used and a file that expands to more values or cases than the
limits allow is refused before anything is built from it."""
import collections
import hashlib
import itertools
import math
import os
import random
import re

import yaml

# Cases a sweep may have unless --max-cases says otherwise.
DEFAULT_MAX_CASES = 100_000
# Values (aliases counted each time they are used) a sweep file may hold.
MAX_VALUES = 1_000_000
# Bytes a sweep file may have: room for the longest lists of values.
MAX_BYTES = 16 * 1024 * 1024

REDUCES = ("rms", "mean", "max", "min", "final", "max_abs", "iae", "ise", "overshoot", "settling_time")
TOP_KEYS = ("program", "final_time", "options", "grid", "random", "metrics")
RESERVED_COLUMNS = ("case", "status", "outcome", "run_time_s", "error")

# A number as people write it, in any of the forms YAML 1.2 and C read:
# PyYAML's YAML 1.1 rules take 1e-3 and 2E5 for text.
NUMBER = re.compile(r"[-+]?(?:[0-9][0-9_]*(?:\.[0-9_]*)?|\.[0-9_]+)(?:[eE][-+]?[0-9]+)?")


class SweepError(Exception):
    """A sweep file that cannot be used; the text says where and why."""


class _Loader(yaml.SafeLoader):
    pass


_Loader.add_implicit_resolver("tag:yaml.org,2002:float", re.compile(f"^{NUMBER.pattern}$"),
                              list("-+0123456789."))


class _Place:
    """Names a key of the sweep file and its line in messages."""

    def __init__(self, path, key, node):
        self.path, self.key, self.line = path, key, node.start_mark.line + 1

    def error(self, text):
        return SweepError(f"{self.path}:{self.line}: {self.key}: {text}")


class _Walker:
    """Plain values from YAML nodes, each value counted against MAX_VALUES."""

    def __init__(self, path, loader):
        self.path, self.loader, self.seen = path, loader, 0

    def count(self, node):
        self.seen += 1
        if self.seen > MAX_VALUES:
            raise SweepError(f"{self.path}:{node.start_mark.line + 1}: more than {MAX_VALUES} values "
                             "(aliases counted each time they are used): not a sweep file this tool reads")

    def plain(self, node, place, kind):
        if node.tag != f"tag:yaml.org,2002:{kind}":
            raise place.error(f"the tag {_short(node.tag)} is not read here")

    def scalar(self, node, place):
        self.count(node)
        if not isinstance(node, yaml.ScalarNode):
            raise place.error("expected a single value, not a " + ("list" if isinstance(node, yaml.SequenceNode) else "map"))
        try:
            return self.loader.construct_object(node, deep=True)
        except yaml.YAMLError as e:
            raise place.error(f"cannot read the value: {_short(str(e).splitlines()[0])}") from e

    def items(self, node, place):
        """(key, key node, value node) of a map, keys as text, each key once."""
        self.count(node)
        if not isinstance(node, yaml.MappingNode):
            raise place.error("expected a map (NAME: value lines)")
        self.plain(node, place, "map")
        seen = {}
        for key_node, value_node in node.value:
            key = self.scalar(key_node, place)
            if key == "<<" or key_node.tag == "tag:yaml.org,2002:merge":
                raise place.error("merge keys (<<) are not read here; write the keys out")
            key = str(key)
            if key in seen:
                raise _Place(self.path, f"{place.key}: {key}", key_node).error(
                    f"given twice (first on line {seen[key]})")
            seen[key] = key_node.start_mark.line + 1
            yield key, key_node, value_node

    def sequence(self, node, place):
        self.count(node)
        if not isinstance(node, yaml.SequenceNode):
            raise place.error("expected a list")
        self.plain(node, place, "seq")
        for item in node.value:
            yield item


def _short(text, limit=60):
    text = str(text)
    return text if len(text) <= limit else text[:limit] + "..."


def number(value, place):
    """A finite real number from a value as written (text that reads as one too)."""
    if isinstance(value, str) and NUMBER.fullmatch(value.strip()):
        value = float(value.replace("_", ""))
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise place.error(f"{_short(repr(value))} is not a number")
    if isinstance(value, float) and not math.isfinite(value):
        raise place.error(f"{value!r} is not a finite number")
    return value


def _whole(value, place, what):
    value = number(value, place)
    if value != int(value):
        raise place.error(f"{what} must be a whole number, not {value!r}")
    return int(value)


def _grid_values(walker, name, node, max_cases):
    """The values of one grid parameter: a list, {from, to, count[, log]} or one value."""
    place = _Place(walker.path, f"grid: {name}", node)
    log = False
    if isinstance(node, yaml.SequenceNode):
        values = [number(walker.scalar(item, place), place) for item in walker.sequence(node, place)]
        if not values:
            raise place.error("an empty list of values")
    elif isinstance(node, yaml.MappingNode):
        bounds = {}
        for key, key_node, value_node in walker.items(node, place):
            if key not in ("from", "to", "count", "log"):
                raise _Place(walker.path, f"grid: {name}: {key}", key_node).error(
                    "unknown key (a range has from, to, count and log)")
            bounds[key] = walker.scalar(value_node, _Place(walker.path, f"grid: {name}: {key}", value_node))
        missing = {"from", "to", "count"} - bounds.keys()
        if missing:
            raise place.error(f"needs from, to and count (missing {', '.join(sorted(missing))})")
        lo, hi = float(number(bounds["from"], place)), float(number(bounds["to"], place))
        count = _whole(bounds["count"], place, "count")
        if count < 1:
            raise place.error("count must be at least 1")
        if count > max_cases:
            raise place.error(f"count {count} is more than the {max_cases} cases a sweep may have "
                              "(--max-cases to change)")
        log = bounds.get("log", False)
        if not isinstance(log, bool):
            raise place.error("log must be true or false")
        if count == 1:
            values = [lo]
        elif log:
            if lo <= 0 or hi <= 0:
                raise place.error("a log range needs positive bounds")
            ratio = (hi / lo) ** (1 / (count - 1))
            values = [lo * ratio ** i for i in range(count - 1)] + [hi]
        else:
            step = (hi - lo) / (count - 1)
            values = [lo + step * i for i in range(count - 1)] + [hi]
    else:
        values = [number(walker.scalar(node, place), place)]
    if len(set(values)) != len(values):
        v, n = collections.Counter(values).most_common(1)[0]
        raise place.error(f"the value {v!r} is given {n} times: each value makes one case, give it once")
    return values, log


def _random(walker, node, max_cases):
    """(samples, seed, {name: (from, to, log)}) of the random section."""
    place = _Place(walker.path, "random", node)
    samples, seed, ranges = 0, 0, {}
    for key, key_node, value_node in walker.items(node, place):
        here = _Place(walker.path, f"random: {key}", value_node)
        if key == "samples":
            samples = _whole(walker.scalar(value_node, here), here, "samples")
            if samples < 0 or samples > max_cases:
                raise here.error(f"samples must be between 0 and the {max_cases} cases a sweep may have "
                                 "(--max-cases to change)")
        elif key == "seed":
            seed = _whole(walker.scalar(value_node, here), here, "seed")
        elif key == "ranges":
            for name, _, r in walker.items(value_node, here):
                rp = _Place(walker.path, f"random: ranges: {name}", r)
                bounds = {}
                for k, k_node, v in walker.items(r, rp):
                    if k not in ("from", "to", "log"):
                        raise _Place(walker.path, f"random: ranges: {name}: {k}", k_node).error(
                            "unknown key (a range has from, to and log)")
                    bounds[k] = walker.scalar(v, rp)
                if "from" not in bounds or "to" not in bounds:
                    raise rp.error("needs from and to")
                lo, hi = float(number(bounds["from"], rp)), float(number(bounds["to"], rp))
                log = bounds.get("log", False)
                if not isinstance(log, bool):
                    raise rp.error("log must be true or false")
                if hi < lo:
                    raise rp.error(f"from {lo!r} is above to {hi!r}")
                if log and lo <= 0:
                    raise rp.error("a log range needs positive bounds")
                ranges[name] = (lo, hi, log)
        else:
            raise _Place(walker.path, f"random: {key}", key_node).error("unknown key (samples, seed, ranges)")
    if samples and not ranges:
        raise place.error("samples given but no ranges")
    return samples, seed, ranges


def _metrics(walker, node):
    metrics = {}
    place = _Place(walker.path, "metrics", node)
    for name, _, m in walker.items(node, place):
        mp = _Place(walker.path, f"metrics: {name}", m)
        bounds = {}
        for key, key_node, value_node in walker.items(m, mp):
            here = _Place(walker.path, f"metrics: {name}: {key}", value_node)
            if key in ("recording", "column", "minus"):
                value = walker.scalar(value_node, here)
                if not isinstance(value, str) or not value:
                    raise here.error("expected a name")
                bounds[key] = value
            elif key == "reduce":
                value = walker.scalar(value_node, here)
                if value not in REDUCES:
                    raise here.error(f"unknown reduce {_short(repr(value))} ({', '.join(REDUCES)})")
                bounds[key] = value
            elif key == "band":
                bounds[key] = float(number(walker.scalar(value_node, here), here))
                if not 0 < bounds[key] <= 1:
                    raise here.error("band must be above 0 and at most 1 (a fraction of the step)")
            else:
                raise _Place(walker.path, f"metrics: {name}: {key}", key_node).error(
                    "unknown key (recording, column, reduce, minus, band)")
        missing = {"recording", "column", "reduce"} - bounds.keys()
        if missing:
            raise mp.error(f"needs recording, column and reduce (missing {', '.join(sorted(missing))})")
        metrics[name] = bounds
    return metrics


def latin_hypercube(ranges, samples, seed):
    """Seeded Latin-hypercube samples: each range cut in `samples` strata,
    one value drawn in each, strata shuffled independently per parameter.
    A range given as (from, to, True) is cut evenly on a log scale."""
    rng = random.Random(seed)
    columns = {}
    for name, r in ranges.items():
        lo, hi = r[0], r[1]
        log = len(r) > 2 and r[2]
        strata = list(range(samples))
        rng.shuffle(strata)
        if log:
            a, b = math.log(lo), math.log(hi)
            columns[name] = [math.exp(a + (b - a) * (s + rng.random()) / samples) for s in strata]
        else:
            columns[name] = [lo + (hi - lo) * (s + rng.random()) / samples for s in strata]
    return [{name: columns[name][i] for name in ranges} for i in range(samples)]


def case_id(params):
    """A stable name for a case, from its parameter values."""
    text = ";".join(f"{k}={params[k]!r}" for k in sorted(params))
    return hashlib.sha1(text.encode()).hexdigest()[:12]


def _document(path):
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_BYTES + 1)
    except OSError as e:
        raise SweepError(f"cannot read {path}: {e.strerror}") from e
    if len(data) > MAX_BYTES:
        raise SweepError(f"{path}: more than {MAX_BYTES // (1024 * 1024)} MiB: not a sweep file this tool reads")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        line = data[:e.start].count(b"\n") + 1
        raise SweepError(f"{path}:{line}: bytes that are not UTF-8 text") from e
    loader = _Loader(text)
    try:
        return loader, loader.get_single_node()
    except yaml.YAMLError as e:
        raise SweepError(f"{path}: {_short(e, 400)}") from e
    except RecursionError as e:
        raise SweepError(f"{path}:{loader.get_mark().line + 1}: lists or maps nested too deeply: "
                         "not a sweep file this tool reads") from e
    finally:
        loader.dispose()


def load(path, max_cases=DEFAULT_MAX_CASES):
    """The sweep as a dict: program, final_time, options, parameters, log
    (parameters swept on a log scale), cases (grid order, then samples),
    metrics and notes (things said about the file, such as merged cases)."""
    loader, root = _document(path)
    if root is None:
        raise SweepError(f"{path}: empty: expected a map with program, final_time, grid or random, metrics")
    walker = _Walker(path, loader)
    top = _Place(path, "sweep file", root)
    if not isinstance(root, yaml.MappingNode):
        raise top.error("expected a map with program, final_time, grid or random, metrics")
    doc, nodes = {}, {}
    for key, key_node, value_node in walker.items(root, top):
        if key not in TOP_KEYS:
            raise _Place(path, key, key_node).error(f"unknown key ({', '.join(TOP_KEYS)})")
        nodes[key] = value_node
    if "program" not in nodes:
        raise SweepError(f"{path}: no program given")
    here = _Place(path, "program", nodes["program"])
    program = walker.scalar(nodes["program"], here)
    if not isinstance(program, str) or not program:
        raise here.error("expected the path of a model program")
    if not os.path.isabs(program) and not os.path.exists(program):
        beside = os.path.join(os.path.dirname(os.path.abspath(path)), program)
        if os.path.exists(beside):
            program = beside
    doc["program"] = program

    if "final_time" not in nodes:
        raise SweepError(f"{path}: final_time must be a positive number of seconds (none given)")
    here = _Place(path, "final_time", nodes["final_time"])
    value = walker.scalar(nodes["final_time"], here)
    if isinstance(value, float) and not math.isfinite(value):
        raise here.error(f"final_time must be a positive number of seconds, not {value!r}: "
                         "a case without an end would run for ever")
    final_time = number(value, here)
    if final_time <= 0:
        raise here.error(f"final_time must be a positive number of seconds, not {final_time!r}")

    options = []
    if "options" in nodes and not (isinstance(nodes["options"], yaml.ScalarNode) and nodes["options"].value == ""):
        here = _Place(path, "options", nodes["options"])
        for item in walker.sequence(nodes["options"], here):
            value = walker.scalar(item, here)
            if value is None or isinstance(value, (list, dict)):
                raise here.error("each option is one word of the command line")
            options.append(str(value))
        if "-f" in options:
            raise here.error("-f is given by final_time")

    grid, log = {}, set()
    if "grid" in nodes and not _empty(nodes["grid"]):
        here = _Place(path, "grid", nodes["grid"])
        for name, _, value_node in walker.items(nodes["grid"], here):
            grid[name], is_log = _grid_values(walker, name, value_node, max_cases)
            if is_log:
                log.add(name)
    grid_cases = math.prod(len(v) for v in grid.values()) if grid else 0
    samples, seed, ranges = (0, 0, {})
    if "random" in nodes and not _empty(nodes["random"]):
        samples, seed, ranges = _random(walker, nodes["random"], max_cases)
        log |= {n for n, r in ranges.items() if r[2]}
    total = grid_cases + samples
    if total > max_cases:
        raise SweepError(f"{path}: {total} cases ({' x '.join(str(len(v)) for v in grid.values()) or 0} grid"
                         f" + {samples} random) are more than the {max_cases} a sweep may have"
                         " (--max-cases to change)")
    if total == 0:
        raise SweepError(f"{path}: no cases: give a grid or random samples")

    metrics = _metrics(walker, nodes["metrics"]) if "metrics" in nodes and not _empty(nodes["metrics"]) else {}
    parameters = list(grid) + [n for n in ranges if n not in grid]
    for name in parameters:
        if name in RESERVED_COLUMNS or name in metrics:
            raise SweepError(f"{path}: {name}: a parameter cannot be named like a column of the table "
                             "(or a metric)")
    for name in metrics:
        if name in RESERVED_COLUMNS:
            raise SweepError(f"{path}: metrics: {name}: a metric cannot be named like a column of the table")

    names = list(grid)
    cases = [dict(zip(names, combo)) for combo in itertools.product(*grid.values())] if names else []
    if samples:
        cases += latin_hypercube(ranges, samples, seed)
    notes, seen, unique = [], {}, []
    for params in cases:
        case = case_id(params)
        if case in seen:
            notes.append(f"{path}: case {case} is given twice (the same values from the grid and the samples): "
                         "it runs once")
            continue
        seen[case] = True
        unique.append(params)
    return {"program": program, "final_time": final_time, "options": options, "cases": unique,
            "metrics": metrics, "parameters": parameters, "log": log, "notes": notes}


def _empty(node):
    return isinstance(node, yaml.ScalarNode) and node.tag == "tag:yaml.org,2002:null"
