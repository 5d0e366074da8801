"""The results table of a sweep: results.csv, one row per case.

Rows are appended as cases finish, each whole or not at all, so that a
stopped sweep or a full disk never leaves half a row; the table is rewritten
in sweep-file order at the end, through a temporary file, so that a failed
rewrite leaves the appended table as it was. Reading an existing table for
--resume keeps every whole row and names what is damaged; a damaged table is
copied aside before it is rewritten."""
import csv
import io
import os
import re
import shutil

from .runner import DONE, FAILED, STOPPED

FIXED_COLUMNS = ["status", "outcome", "run_time_s", "error"]
CASE_ID = re.compile(r"[0-9a-f]{12}")


class TableError(Exception):
    """The table could not be written; the text says why."""


def columns(parameters, metric_names):
    return ["case"] + list(parameters) + list(metric_names) + FIXED_COLUMNS


def _text(value):
    if value is None:
        return ""
    return repr(value) if isinstance(value, float) else str(value)


def _line(header, case, row):
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerow(
        [case] + [_text(row.get(name)) for name in header[1:]])
    return out.getvalue().encode("utf-8", errors="replace")


def _whole_row(fields, header):
    """The row as {column: text}, or why it cannot be trusted."""
    if len(fields) != len(header):
        return f"{len(fields)} fields instead of {len(header)}"
    if any(_undecodable(f) for f in fields):
        return "bytes that are not UTF-8 text"
    row = dict(zip(header, fields))
    if not CASE_ID.fullmatch(row.get("case", "")):
        return f"no case id in the case column ({row.get('case', '')[:20]!r})"
    try:
        if row.get("status") or row.get("outcome") != STOPPED:  # a case stopped before it started has none
            int(row.get("status", ""))
        float(row.get("run_time_s", ""))
    except ValueError:
        return "its status or run time is not a number"
    if row.get("outcome", "") not in ("", DONE, FAILED, STOPPED):
        return f"an unknown outcome {row['outcome'][:20]!r}"
    if not row.get("outcome"):  # a table written before outcomes were recorded
        row["outcome"] = DONE if row["status"] == "0" else FAILED
    return row


def _undecodable(text):
    return any("\udc80" <= ch <= "\udcff" for ch in text)


def read(path, header):
    """({case id: row}, [what was damaged]) of an existing table; ({}, [])
    when there is none. A row counts only when it is whole: the right
    number of fields, UTF-8 text, a case id and a number for the status
    and run time. When a case appears twice the later row counts."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return {}, []
    except OSError as e:
        raise TableError(f"cannot read {path}: {e.strerror}") from e
    text = data.decode("utf-8", errors="surrogateescape")
    name = os.path.basename(path)
    damaged, rows = [], {}
    reader = csv.reader(io.StringIO(text, newline=""))
    records = []
    try:
        start = 1
        for fields in reader:  # a row is named by the line it starts on
            records.append((start, fields))
            start = reader.line_num + 1
    except csv.Error as e:
        damaged.append(f"{name} line {reader.line_num}: {e}: the rest of the table is not read")
    if not records:
        return {}, damaged + ([f"{name}: no header"] if data else [])
    if not text.endswith(("\n", "\r")) and not damaged:
        line, fields = records.pop()
        damaged.append(f"{name} line {line}: a row cut short (no end of line)")
    line, found = records[0]
    if found == header:
        body = records[1:]
        layout = header
    elif "case" in found and not any(_undecodable(f) for f in found) and len(set(found)) == len(found):
        # Another layout: an older table (no outcome), or the table of a
        # sweep file since changed. Rows are read by name; a table without
        # a column this sweep needs gives no rows, so that its cases run again.
        body, layout = records[1:], found
        missing = [c for c in header if c not in found and c != "outcome"]
        if missing:
            damaged.append(f"{name} line 1: no column {', '.join(missing)[:200]} (the table of another sweep): "
                           "its cases run again")
            body = []
        elif set(found) - {"outcome"} != set(header) - {"outcome"}:
            damaged.append(f"{name} line 1: columns this sweep does not have "
                           f"({', '.join(c for c in found if c not in header)[:200]}): they are left out")
    else:
        damaged.append(f"{name} line 1: the header is damaged (expected {','.join(header)[:200]}); "
                       "rows are read by position")
        # A header line that was lost leaves the first row in its place.
        body = records if isinstance(_whole_row(found, header), dict) else records[1:]
        layout = header
    for line, fields in body:
        if not fields:
            continue
        row = _whole_row(fields, layout)
        if isinstance(row, str):
            damaged.append(f"{name} line {line}: a damaged row ({row})")
            continue
        case = row.pop("case")
        rows.pop(case, None)  # a case run again: its later row, in its later place
        rows[case] = {k: v for k, v in row.items() if k in header}
    return rows, damaged


def keep_damaged(path):
    """Copies a damaged table aside (results.csv.damaged, .damaged.2, ...),
    so that rewriting it loses nothing. Returns the copy's name."""
    target, n = path + ".damaged", 1
    while os.path.exists(target):
        n += 1
        target = f"{path}.damaged.{n}"
    shutil.copyfile(path, target)
    return target


def write(path, header, rows, order):
    """Writes the whole table in the given case order (cases of rows not in
    it follow, in their own order), through a temporary file."""
    tmp = path + ".tmp"
    ordered = [c for c in order if c in rows] + [c for c in rows if c not in set(order)]
    try:
        with open(tmp, "wb") as f:
            f.write(_line(header, "case", dict(zip(header[1:], header[1:]))))
            for case in ordered:
                f.write(_line(header, case, rows[case]))
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except OSError as e:
        try:
            os.remove(tmp)
        except OSError:
            pass
        raise TableError(f"cannot write {path}: {e.strerror}") from e


class Appender:
    """Adds finished cases to the table one whole row at a time."""

    def __init__(self, path):
        self.path = path
        try:
            self.fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CLOEXEC)
        except OSError as e:
            raise TableError(f"cannot write {path}: {e.strerror}") from e

    def append(self, header, case, row):
        data = _line(header, case, row)
        size = os.fstat(self.fd).st_size
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(self.fd, view):]
        except OSError as e:
            try:  # a row that did not fit whole is taken back
                os.ftruncate(self.fd, size)
            except OSError:
                pass
            raise TableError(f"cannot write {self.path}: {e.strerror}") from e

    def close(self):
        os.close(self.fd)


def as_csv(header, rows, order):
    """The rows as CSV text (for stderr when the table cannot be written)."""
    return b"".join([_line(header, "case", dict(zip(header[1:], header[1:])))] +
                    [_line(header, c, rows[c]) for c in order if c in rows]).decode("utf-8")


def write_parquet(csv_path):
    """Parquet beside the CSV when pandas has an engine for it; the reason
    otherwise."""
    import importlib.util  # noqa: PLC0415

    if not any(importlib.util.find_spec(m) for m in ("pyarrow", "fastparquet")):
        return "results.csv only: no Parquet engine (pyarrow or fastparquet) on this machine"
    import pandas  # noqa: PLC0415

    pandas.read_csv(csv_path).to_parquet(os.path.splitext(csv_path)[0] + ".parquet")
    return None
