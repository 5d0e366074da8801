#!/usr/bin/env bash
# Time to generate the larger shipped model (88 blocks) from its diagram,
# side by side with the C compiler's time for the module it writes.
#   generator_bench.sh ORVEL_GEN SOURCE_DIR C_COMPILER
set -euo pipefail
gen=$1 src=$2 cc=$3
diagram="$src/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.yaml"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=20
now() { date +%s.%N; }
t0=$(now)
for _ in $(seq $runs); do "$gen" --output-dir "$work" "$diagram"; done
t1=$(now)
for _ in $(seq $runs); do
  "$cc" -O2 -c -I"$src/CodeGen/Common/include" "$work/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.c" -o "$work/m.o"
done
t2=$(now)
python3 - "$t0" "$t1" "$t2" "$runs" <<'PY'
import sys
t0, t1, t2, n = (float(v) for v in sys.argv[1:])
gen, comp = (t1 - t0) / n, (t2 - t1) / n
print(f"orvel-gen pmsm_sim_boucle_courant.yaml: {gen * 1000:.1f} ms per run ({int(n)} runs)")
print(f"cc -O2 -c of the generated module:      {comp * 1000:.1f} ms per run")
print(f"generation / compilation: {gen / comp:.2f}")
PY
