#!/usr/bin/python3
"""The block library exports only its dispatchers, the C interfaces its public
headers declare, the globals listed in exported_symbols.txt, and C++ names in
the orvel namespace. Anything else would clash with a user's own program.

  exported_symbols_test.py LIBRARY.a HEADER_DIR... """
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def exported(library):
    """Defined, global, non-weak names: what a user's program can collide with."""
    out = subprocess.run(["nm", "-C", "--defined-only", "--extern-only", library],
                         capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(None, 2)
        # The sanitizers add names of their own (__odr_asan.X beside each global).
        if len(parts) == 3 and parts[1] in "TDBRGS" and not parts[2].startswith(("__odr_asan", "__asan", "__tsan", "__ubsan", "__sancov")):
            names.add(parts[2])
    return names


def header_words(dirs):
    words = set()
    for d in dirs:
        for root, _, files in os.walk(d):
            for f in files:
                if f.endswith(".h"):
                    with open(os.path.join(root, f), encoding="utf-8") as h:
                        text = re.sub(r"/\*.*?\*/|//[^\n]*", " ", h.read(), flags=re.S)
                    words |= set(re.findall(r"[A-Za-z_]\w*", text))
    return words


def listed():
    with open(os.path.join(HERE, "exported_symbols.txt"), encoding="utf-8") as f:
        return {line.split("#")[0].strip() for line in f} - {""}


def main(library, *header_dirs):
    public = header_words(header_dirs) | listed()
    orvel_cxx = re.compile(r"^(typeinfo for |typeinfo name for |vtable for |VTT for |guard variable for )?orvel::")
    unexpected = sorted(n for n in exported(library)
                        if not orvel_cxx.match(n) and not (re.fullmatch(r"[A-Za-z_]\w*", n) and n in public))
    if unexpected:
        print("The block library exports names that are neither dispatchers, documented C "
              "interfaces nor in the orvel namespace:")
        for n in unexpected:
            print("  " + n)
        return 1
    print(f"{library}: every exported name is a dispatcher, a documented interface or in orvel::")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
