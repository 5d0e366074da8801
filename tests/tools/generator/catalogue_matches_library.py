#!/usr/bin/python3
"""Every block dispatcher the library exports has a catalogue entry, and every
entry names an exported dispatcher.

A dispatcher is a C-linkage function of the library defined in the sources as
extern "C" void NAME(int flag, python_block* ...). The library's C-linkage
symbols come from nm; the definitions from the sources.
    catalogue_matches_library.py LIBRARY CATALOGUE SOURCE_DIR [LEFT_OUT_FAMILY...]

A family the build leaves out (the Comedi blocks without comedilib) keeps its
entries: they must still name dispatchers defined in the sources.
"""
import pathlib
import re
import subprocess
import sys

import yaml


def main():
    library, catalogue, source_dir = sys.argv[1:4]
    left_out = set(sys.argv[4:])
    nm = subprocess.run(["nm", "--defined-only", library], check=True, capture_output=True, text=True)
    exported = {f[2] for f in (l.split() for l in nm.stdout.splitlines())
                if len(f) == 3 and f[1] == "T" and not f[2].startswith("_Z")}
    definition = re.compile(r'extern\s+"C"\s+void\s+(\w+)\s*\(\s*int\b[^,)]*,\s*python_block\s*\*')
    defined = set()
    for path in pathlib.Path(source_dir, "CodeGen").rglob("*.cpp"):
        defined.update(definition.findall(path.read_text(errors="replace")))
    dispatchers = exported & defined
    blocks = yaml.safe_load(open(catalogue))["blocks"]
    entries = [b["type"] for b in blocks]
    dispatchers |= {b["type"] for b in blocks if b["family"] in left_out and b["type"] in defined}
    failures = []
    for name in sorted(dispatchers - set(entries)):
        failures.append(f"dispatcher {name} has no catalogue entry")
    for name in entries:
        if name not in dispatchers:
            failures.append(f"catalogue entry {name} names no dispatcher of the library")
    for name in sorted({n for n in entries if entries.count(n) > 1}):
        failures.append(f"catalogue entry {name} appears more than once")
    if len(dispatchers) < 100:
        failures.append(f"only {len(dispatchers)} dispatchers found in {library}")
    for f in failures:
        print(f)
    if not failures:
        print(f"{len(dispatchers)} dispatchers, {len(entries)} catalogue entries: they agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
