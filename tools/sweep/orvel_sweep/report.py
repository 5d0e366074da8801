"""The results table of a sweep (CSV, and Parquet where a Parquet engine is
installed) and its plots."""
import csv
import os

FIXED_COLUMNS = ["status", "run_time_s", "error"]


def columns(parameters, metric_names):
    return ["case"] + list(parameters) + list(metric_names) + FIXED_COLUMNS


def read_table(path):
    """{case id: row} of an existing table, or {} when there is none."""
    if not os.path.exists(path):
        return {}
    with open(path, newline="", encoding="utf-8") as f:
        return {row["case"]: row for row in csv.DictReader(f)}


def write_table(path, header, rows):
    """Writes the whole table at once, through a temporary file, so that an
    interrupted write never leaves half a table."""
    tmp = path + ".tmp"
    with open(tmp, "w", newline="", encoding="utf-8") as f:
        w = csv.DictWriter(f, fieldnames=header, extrasaction="ignore")
        w.writeheader()
        for case in sorted(rows):
            w.writerow({"case": case, **{k: _text(v) for k, v in rows[case].items()}})
    os.replace(tmp, path)


def append_row(path, header, case, row):
    """Adds one finished case to the table at once, so that nothing that
    finished is lost if the sweep is stopped; a case run again appears twice
    until the table is rewritten, and the later row counts."""
    with open(path, "a", newline="", encoding="utf-8") as f:
        csv.DictWriter(f, fieldnames=header, extrasaction="ignore").writerow(
            {"case": case, **{k: _text(v) for k, v in row.items()}})


def _text(value):
    return repr(value) if isinstance(value, float) else value


def write_parquet(csv_path):
    """Parquet beside the CSV when pandas has an engine for it; the reason
    otherwise."""
    import importlib.util  # noqa: PLC0415

    if not any(importlib.util.find_spec(m) for m in ("pyarrow", "fastparquet")):
        return "results.csv only: no Parquet engine (pyarrow or fastparquet) on this machine"
    import pandas  # noqa: PLC0415

    pandas.read_csv(csv_path).to_parquet(os.path.splitext(csv_path)[0] + ".parquet")
    return None


def _numbers(rows, name):
    out = []
    for row in rows:
        try:
            out.append(float(row[name]))
        except (KeyError, TypeError, ValueError):
            out.append(None)
    return out


def plot(out_dir, sweep, rows):
    """Each metric against each swept parameter, and the traces of the best and
    worst case of each metric over each other. Returns the files written."""
    import matplotlib  # noqa: PLC0415

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt  # noqa: PLC0415

    from . import metrics as metric_functions  # noqa: PLC0415

    plots = os.path.join(out_dir, "plots")
    os.makedirs(plots, exist_ok=True)
    ok = [dict(r, case=c) for c, r in rows.items() if str(r.get("status")) == "0"]
    written = []
    for metric, wanted in sweep["metrics"].items():
        values = _numbers(ok, metric)
        for param in sweep["parameters"]:
            xs = _numbers(ok, param)
            pts = [(x, y) for x, y in zip(xs, values) if x is not None and y is not None]
            if not pts:
                continue
            fig, ax = plt.subplots(figsize=(6, 4))
            ax.plot([p[0] for p in pts], [p[1] for p in pts], "o")
            ax.set_xlabel(param)
            ax.set_ylabel(metric)
            ax.grid(True)
            name = os.path.join(plots, f"{metric}_vs_{param}.png")
            fig.savefig(name, dpi=100, bbox_inches="tight")
            plt.close(fig)
            written.append(name)
        ranked = sorted((y, r["case"]) for y, r in zip(values, ok) if y is not None)
        if not ranked:
            continue
        fig, ax = plt.subplots(figsize=(8, 4))
        for label, (y, case) in (("best", ranked[0]), ("worst", ranked[-1])):
            rec = wanted["recording"] if wanted["recording"].endswith(".csv") else wanted["recording"] + ".csv"
            cols = metric_functions.read_recording(os.path.join(out_dir, "cases", case, rec))
            ax.step(cols["time"], cols[wanted["column"]], where="post",
                    label=f"{label}: {metric} = {y:.6g} (case {case})")
        ax.set_xlabel("time (s)")
        ax.set_ylabel(f"{wanted['recording']} {wanted['column']}")
        ax.legend()
        ax.grid(True)
        name = os.path.join(plots, f"best_worst_{metric}.png")
        fig.savefig(name, dpi=100, bbox_inches="tight")
        plt.close(fig)
        written.append(name)
    return written
