"""The one-page summary of a sweep (DIR/summary.html): the table sorted by
one metric, best first, the plots, and the best case's parameters as a -P
file (DIR/best.yaml), so that `program -P best.yaml` runs it at once."""
import html
import json
import os

from . import plots
from .runner import parameter_text


def sort_key(text, metrics):
    """(metric, highest first) from --sort METRIC or --sort=-METRIC; the
    first metric, lowest first, by default; None without metrics."""
    if text is None:
        return (next(iter(metrics)), False) if metrics else None
    highest = text.startswith("-")
    name = text[1:] if highest else text
    if name not in metrics:
        raise ValueError(f"--sort: no metric {name} (the sweep has {', '.join(metrics) or 'none'})")
    return name, highest


def best_file(path, sweep, case, params, metric, value, highest):
    """The best case's -P file: its parameters, a comment saying why."""
    lines = [f"# The best case ({'highest' if highest else 'lowest'} {metric} = {value!r}) of the sweep "
             f"of {os.path.basename(sweep['program'])}: case {case}.",
             f"# Run it with: {sweep['program']} -f {sweep['final_time']!r} -P {os.path.basename(path)}"]
    lines += [f"{json.dumps(name)}: {parameter_text(params[name])}" for name in sweep["parameters"] if name in params]
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def write(out_dir, sweep, rows, params, sort, images, title):
    """rows: {case: row} in table order; params: {case: parameters} of the
    sweep's cases, in sweep-file order; sort: (metric, highest first) or
    None. Returns the files written."""
    listed = list(rows.items())
    written = []
    best = None
    if sort is not None:
        metric, highest = sort
        ranked = plots.ranked([(c, r) for c, r in listed if c in params], metric, highest)
        first = {c for _, c, _ in ranked}
        listed = [(c, r) for _, c, r in ranked] + [(c, r) for c, r in listed if c not in first]
        if ranked:
            value, case, row = ranked[0]
            best = (case, row, metric, value)
            path = os.path.join(out_dir, "best.yaml")
            best_file(path, sweep, case, params[case], metric, value, highest)
            written.append(path)
    counts = {}
    for _, r in rows.items():
        counts[r.get("outcome", "")] = counts.get(r.get("outcome", ""), 0) + 1
    header = ["case"] + sweep["parameters"] + list(sweep["metrics"]) + ["outcome", "status", "run_time_s", "error"]
    e = html.escape
    parts = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
             f"<title>Sweep {e(title)}</title>",
             "<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;font-size:small}"
             "td,th{border:1px solid #ccc;padding:2px 6px;text-align:right}td.text{text-align:left;"
             "white-space:pre-wrap;max-width:30em}tr.failed td{color:#a00}tr.stopped td{color:#777}"
             "tr.best td{background:#efe}img{max-width:48%;margin:2px}</style></head><body>",
             f"<h1>Sweep {e(title)}</h1>",
             f"<p>Program <code>{e(sweep['program'])}</code>, final time {e(repr(sweep['final_time']))} s, "
             f"{len(rows)} cases: " + ", ".join(f"{n} {e(k)}" for k, n in sorted(counts.items())) + ".</p>"]
    if best is not None:
        case, row, metric, value = best
        parts.append(f"<p>Best by {'highest' if sort[1] else 'lowest'} <b>{e(metric)}</b>: case "
                     f"<code>{e(case)}</code>, {e(plots.label(sweep, row))} ({e(metric)} = {value:.6g}). "
                     f'Its parameters: <a href="best.yaml">best.yaml</a> '
                     f"(<code>{e(os.path.basename(sweep['program']))} -P best.yaml</code>).</p>")
    elif sort is not None:
        parts.append(f"<p>No case has a value of {e(sort[0])}: no best case.</p>")
    parts.append(f"<p>Sorted by {e(sort[0]) + (' (highest first)' if sort[1] else ' (lowest first)') if sort else 'the sweep file'}"
                 "; cases without a value of it last.</p><table><thead><tr>" +
                 "".join(f"<th>{e(h)}</th>" for h in header) + "</tr></thead><tbody>")
    for case, row in listed:
        classes = [row.get("outcome", "")] + (["best"] if best and case == best[0] else [])
        cells = []
        for h in header:
            text = case if h == "case" else str(row.get(h, "") if row.get(h) is not None else "")
            if h in sweep["metrics"] or h in sweep["parameters"] or h == "run_time_s":
                n = plots.number(row, h)
                text = f"{n:.6g}" if n is not None else text
            cells.append(f'<td class="text">{e(text)}</td>' if h in ("error", "case", "outcome") else f"<td>{e(text)}</td>")
        parts.append(f'<tr class="{e(" ".join(classes))}">' + "".join(cells) + "</tr>")
    parts.append("</tbody></table>")
    if images:
        parts.append("<h2>Plots</h2><p>" + "".join(
            f'<img src="{e(os.path.relpath(p, out_dir))}" alt="{e(os.path.basename(p))}">' for p in images) + "</p>")
    parts.append("</body></html>")
    path = os.path.join(out_dir, "summary.html")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", errors="replace") as f:
        f.write("\n".join(parts) + "\n")
    os.replace(tmp, path)
    written.append(path)
    return written
