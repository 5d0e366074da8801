#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, builds the example user
# project against it and runs the resulting model program.
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/orvel/pyblock.h"
test -f "$work/prefix/lib/liborvelblocks.a"
cmake -S "$src/docs/examples/user_model" -B "$work/user" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/user" >/dev/null
"$work/user/gain_model" -V | grep -qx "Version 0.9"
(cd "$work" && "$work/user/gain_model" -f 0.01)
# 0.5 * 4 + 1 in every one of the ten 1 ms periods; the time column is the
# accumulated sum of the period, in shortest round-trip form.
expected=$(python3 -c '
t = 0.0
print("time,u1")
for _ in range(10):
    print(("0" if t == 0 else repr(t)) + ",3")
    t += 0.001')
diff <(printf '%s\n' "$expected") "$work/gain_model.csv"
echo "installed runtime builds and runs a user model"
