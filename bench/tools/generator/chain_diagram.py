#!/usr/bin/python3
"""Writes a diagram of N blocks in one chain, for the generator's benchmarks:
a constant, then alternately a scalar gain (mxmult, 0.5) and a sum with the
constant (addition), the first gain reading the chain's last signal of the
previous period. The values stay bounded (x -> 0.5 x + 1 tends to 2), so every
period does the same arithmetic.

    chain_diagram.py N [MODEL]   (the diagram on standard output)
"""
import sys


def chain(n, model):
    lines = [f"# {n} blocks in one chain; written by chain_diagram.py.",
             f"model: {model}", "tsamp: 0.001", "order: listed", "blocks:",
             "  - {name: one, type: constant, out: [one], real: {Value: 1.0}}"]
    last = f"s{n - 1}" if n > 1 else "one"
    for k in range(1, n):
        before = last if k == 1 else f"s{k - 1}"
        if k % 2 == 1:
            lines.append(f"  - {{name: b{k}, type: mxmult, in: [{before}], out: [s{k}], "
                         "real: {Gains: [0.5]}}")
        else:
            lines.append(f"  - {{name: b{k}, type: addition, in: [{before}, one], out: [s{k}]}}")
    return "\n".join(lines) + "\n"


def main():
    n = int(sys.argv[1])
    if n < 2:
        sys.exit("chain_diagram.py: at least 2 blocks")
    sys.stdout.write(chain(n, sys.argv[2] if len(sys.argv) > 2 else f"chain{n}"))


if __name__ == "__main__":
    main()
