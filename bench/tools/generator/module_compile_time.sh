#!/usr/bin/env bash
# Time (and peak memory) to compile a generated module of a chain of 100,
# 1000 and 10,000 blocks (chain_diagram.py), with the build's optimisation
# flags, and the ratio of each size's time to the one ten times smaller.
#   module_compile_time.sh ORVEL_GEN SOURCE_DIR C_COMPILER [GENERATOR_OPTION...]
set -euo pipefail
gen=$1 src=$2 cc=$3
shift 3
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
previous=""
printf "%8s %10s %10s %12s\n" blocks seconds "x smaller" "peak MB"
for n in 100 1000 10000; do
  "$here/chain_diagram.py" "$n" > "$work/chain$n.yaml"
  "$gen" "$@" --output-dir "$work" "$work/chain$n.yaml"
  module="$work/chain${n}_gen/chain$n.c"
  t0=$(now)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%M" -o "$work/rss" "$cc" -O3 -ffp-contract=off -c -I"$src/CodeGen/Common/include" \
      "$module" -o "$work/m.o"
    peak=$(( $(cat "$work/rss") / 1024 ))
  else
    "$cc" -O3 -ffp-contract=off -c -I"$src/CodeGen/Common/include" "$module" -o "$work/m.o"
    peak="-"
  fi
  t1=$(now)
  seconds=$(python3 -c "print(f'{$t1 - $t0:.2f}')")
  ratio=$([ -n "$previous" ] && python3 -c "print(f'{$seconds / max($previous, 0.01):.1f}')" || echo "-")
  printf "%8s %10s %10s %12s\n" "$n" "$seconds" "$ratio" "$peak"
  previous=$seconds
done
