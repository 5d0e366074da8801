#!/usr/bin/python3
"""Writes a diagram of N blocks in one chain, for the generator's benchmarks:
a constant, then alternately a scalar gain (mxmult, 0.5) and a sum with the
constant (addition), the first gain reading the chain's last signal of the
previous period. The values stay bounded (x -> 0.5 x + 1 tends to 2), so every
period does the same arithmetic.

    chain_diagram.py N [MODEL [FILE]]   (the diagram into FILE, else on standard output)
    chain_diagram.py --straight N NAME FILE

With --straight it writes the same chain as straight-line C instead, the
baseline of the generated module: one function NAME_period doing the same
operations in the same order (the gain as the sum of one product from 0),
reading the gains and the constant from memory as the module reads its live
parameters and storing every signal, with no block records.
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


def straight(n, name):
    lines = [f"/* {n} blocks in one chain as straight-line C; written by chain_diagram.py. */",
             f"double {name}_signals[{n}];",
             f"double {name}_parameters[{n}] = {{1.0" + ", 0.5" * (n - 1) + "};",
             f"void {name}_period(void);",
             f"void {name}_period(void)", "{",
             f"  double *s = {name}_signals;",
             f"  const double *p = {name}_parameters;", "",
             "  s[0] = p[0];"]
    for k in range(1, n):
        before = n - 1 if k == 1 else k - 1
        if k % 2 == 1:
            lines.append(f"  {{ double y = 0; y += p[{k}] * s[{before}]; s[{k}] = y; }}")
        else:
            lines.append(f"  s[{k}] = s[{before}] + s[0];")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    if sys.argv[1] == "--straight":
        with open(sys.argv[4], "w") as f:
            f.write(straight(int(sys.argv[2]), sys.argv[3]))
        return
    n = int(sys.argv[1])
    if n < 2:
        sys.exit("chain_diagram.py: at least 2 blocks")
    text = chain(n, sys.argv[2] if len(sys.argv) > 2 else f"chain{n}")
    if len(sys.argv) > 3:
        with open(sys.argv[3], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
