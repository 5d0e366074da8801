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
"$work/user/gain_model" -f 0.01
echo "installed runtime builds and runs a user model"
