#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, builds the example user
# projects against it (a module, and a diagram through the installed
# generator) and runs the resulting model programs.
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/orvel/pyblock.h"
test -f "$work/prefix/lib/liborvelblocks.a"
# Dependencies are named, never pinned to a path of the building machine.
! grep -q "/libcivetweb" "$work/prefix/lib/cmake/OrvelRT/OrvelRTTargets.cmake"
test -f "$work/prefix/lib/cmake/OrvelRT/FindCivetWeb.cmake"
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
# The live monitor comes with the installed library.
(cd "$work" && "$work/user/gain_model" -m 0 -f 0.01 2>&1 | grep -q "^monitor: http://127.0.0.1:[0-9]*/?token=[0-9a-f]\{32\}$")
# A diagram built with the installed generator and catalogue, run, and its
# recording checked against the loop worked out by hand.
test -x "$work/prefix/bin/orvel-gen"
test -f "$work/prefix/share/orvel/catalogue.yaml"
# Without --catalogue the installed generator reads the catalogue installed beside it.
test "$("$work/prefix/bin/orvel-gen" --catalogue-path)" = "$(cd "$work/prefix" && pwd -P)/share/orvel/catalogue.yaml"
cp -r "$src/docs/examples/step_pid" "$work/step_pid_src"
cmake -S "$work/step_pid_src" -B "$work/step_pid" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/step_pid" >/dev/null
(cd "$work" && "$work/step_pid/step_pid" -f 3)
python3 "$src/tests/install/check_step_pid.py" "$work/step_pid.csv"
# Editing the diagram regenerates the module at the next build.
module="$work/step_pid/step_pid_gen/step_pid.c"
grep -q '{2.0, 0.05, 0.0, -10.0, 10.0' "$module"
sed -i 's/Kp: 2,/Kp: 3,/' "$work/step_pid_src/step_pid.yaml"
cmake --build "$work/step_pid" >/dev/null
grep -q '{3.0, 0.05, 0.0, -10.0, 10.0' "$module"
# A diagram error fails the build with the generator's FILE:LINE:COLUMN message.
sed -i 's/type: integral/type: integrl/' "$work/step_pid_src/step_pid.yaml"
if cmake --build "$work/step_pid" >"$work/bad_build.log" 2>&1; then
  echo "a diagram with an unknown block type built" >&2
  exit 1
fi
grep -q "$work/step_pid_src/step_pid.yaml:32:11: unknown block type 'integrl' (nearest in the catalogue: integral" "$work/bad_build.log"
# The installed plot tool draws it.
"$work/prefix/bin/plot_recordings" -o "$work/images" --from 0.05 "$work/step_pid.csv" >/dev/null
test -s "$work/images/step_pid.png"
# A diagram exported as an FMU, and a model that embeds that FMU against a
# plant: the integral action brings the speed to the set-point.
cp -r "$src/docs/examples/fmu_export" "$work/fmu_src"
cmake -S "$work/fmu_src" -B "$work/fmu" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/fmu" >/dev/null
test -f "$work/fmu/pi_controller.fmu"
(cd "$work/fmu" && ./pi_loop -f 1)
python3 - "$work/fmu/pi_loop.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert len(rows) == 1000, len(rows)
last = rows[-1]
assert float(last["u1"]) == 1.0 and abs(float(last["u2"]) - 1.0) < 1e-3, last
assert all(abs(float(r["u3"])) <= 10 for r in rows)  # the controller's limits
PY
echo "installed runtime builds and runs a user model, a diagram and an exported FMU"
