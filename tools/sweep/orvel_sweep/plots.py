"""Plots of a sweep's results, in DIR/plots/: each metric against each
swept parameter, split by a second one, and the traces of the best and
worst case of each metric, labelled with their parameter values."""
import os
import re

from . import metrics as metric_functions
from .runner import STOPPED

# A second parameter with at most this many values gets a line (or a
# colour) per value; with more, the points are coloured along a scale.
MAX_GROUPS = 10


def file_name(text):
    """A piece of a file name from a metric or parameter name."""
    return re.sub(r"[^A-Za-z0-9._-]+", "_", text).strip("_") or "_"


def number(row, name):
    try:
        value = float(row.get(name, ""))
    except (TypeError, ValueError):
        return None
    return value if value == value else None  # NaN is no point


def label(sweep, row):
    """A case's parameter values, for a legend."""
    return ", ".join(f"{p} = {float(row[p]):.6g}" for p in sweep["parameters"] if number(row, p) is not None)


def ranked(rows, metric, highest_first=False):
    """(value, case, row) of the cases that have a value of the metric, best
    first. A case whose other metrics failed still counts with this one."""
    out = [(number(r, metric), c, r) for c, r in rows]
    out = [t for t in out if t[0] is not None]
    return sorted(out, key=lambda t: t[0], reverse=highest_first)


def _save(fig, ax, path):
    """Saves a figure; its axis scales and legend go into the PNG's text
    (Description), where a reader or a test finds them without the image."""
    legend = ax.get_legend()
    labels = [t.get_text() for t in legend.get_texts()] if legend else []
    fig.savefig(path, dpi=100, bbox_inches="tight",
                metadata={"Description": f"x: {ax.get_xscale()}; y: {ax.get_yscale()}; " + " | ".join(labels)})


def _against(plt, sweep, rows, metric, param, path):
    others = [p for p in sweep["parameters"] if p != param]
    second = others[0] if others else None
    points = [(number(r, param), number(r, metric), number(r, second) if second else None) for _, r in rows]
    points = [p for p in points if p[0] is not None and p[1] is not None]
    if not points:
        return False
    fig, ax = plt.subplots(figsize=(7, 4.5))
    groups = sorted({p[2] for p in points}, key=lambda v: (v is None, v))
    if second is None or len(groups) <= MAX_GROUPS:
        # Lines only where the split leaves one point per x: no third parameter.
        joined = len(others) <= 1
        for g in groups:
            xy = sorted((x, y) for x, y, v in points if v == g)
            name = f"{second} = {g:.6g}" if second and g is not None else (f"{second} not set" if second else None)
            ax.plot([p[0] for p in xy], [p[1] for p in xy], "o-" if joined else "o", label=name)
        if second:
            ax.legend(fontsize="small")
    else:
        shown = [p for p in points if p[2] is not None]
        dots = ax.scatter([p[0] for p in shown], [p[1] for p in shown], c=[p[2] for p in shown], cmap="viridis",
                          norm="log" if second in sweep["log"] and min(p[2] for p in shown) > 0 else None)
        fig.colorbar(dots, ax=ax, label=second)
    if param in sweep["log"] and min(p[0] for p in points) > 0:
        ax.set_xscale("log")
    ax.set_xlabel(param)
    ax.set_ylabel(metric)
    ax.grid(True, which="both", alpha=0.4)
    _save(fig, ax, path)
    plt.close(fig)
    return True


def _traces(plt, out_dir, sweep, rows, metric, wanted, path):
    order = ranked(rows, metric)
    if not order:
        return False
    fig, ax = plt.subplots(figsize=(8, 4.5))
    drawn = 0
    picks = [("best", order[0])] + ([("worst", order[-1])] if len(order) > 1 else [])
    rec = wanted["recording"] if wanted["recording"].endswith(".csv") else wanted["recording"] + ".csv"
    for name, (value, case, row) in picks:
        try:
            cols = metric_functions.read_recording(os.path.join(out_dir, "cases", case, rec),
                                                   {"time", wanted["column"]})
        except (OSError, ValueError):
            continue
        if wanted["column"] not in cols or "time" not in cols:
            continue
        ax.step(cols["time"], cols[wanted["column"]], where="post",
                label=f"{name}: {label(sweep, row)} ({metric} = {value:.6g})")
        drawn += 1
    if not drawn:
        plt.close(fig)
        return False
    ax.set_xlabel("time (s)")
    ax.set_ylabel(f"{wanted['recording']} {wanted['column']}")
    ax.legend(fontsize="small")
    ax.grid(True)
    _save(fig, ax, path)
    plt.close(fig)
    return True


def plot(out_dir, sweep, rows):
    """rows: (case, row) pairs in table order. Returns the files written."""
    import matplotlib  # noqa: PLC0415

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt  # noqa: PLC0415

    plots = os.path.join(out_dir, "plots")
    os.makedirs(plots, exist_ok=True)
    done = [(c, r) for c, r in rows if r.get("outcome") != STOPPED]
    written = []
    for metric, wanted in sweep["metrics"].items():
        for param in sweep["parameters"]:
            path = os.path.join(plots, f"{file_name(metric)}_vs_{file_name(param)}.png")
            if _against(plt, sweep, done, metric, param, path):
                written.append(path)
        path = os.path.join(plots, f"best_worst_{file_name(metric)}.png")
        if _traces(plt, out_dir, sweep, done, metric, wanted, path):
            written.append(path)
    return written
