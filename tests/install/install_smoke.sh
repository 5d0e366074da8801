#!/usr/bin/env bash
# Builds and installs the tree as the README tells a user to (the default
# CMake generator, no JavaScript toolchain, no ninja, no network), then
# builds the example user projects against the installed tree (a module, a
# diagram through the installed generator, an exported FMU), runs the
# resulting model programs, their monitor page and the installed tools.
#   install_smoke.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A PATH that has everything this one has except node, npm and ninja.
hidden="$work/path"
mkdir "$hidden"
IFS=: read -r -a dirs <<< "$PATH"
for dir in "${dirs[@]}"; do
  for tool in "$dir"/*; do
    name=${tool##*/}
    case $name in node|nodejs|npm|npx|corepack|ninja|ninja-build) continue ;; esac
    [ -x "$tool" ] && [ ! -e "$hidden/$name" ] && ln -s "$tool" "$hidden/$name"
  done
done
export PATH="$hidden"
unset CMAKE_GENERATOR
for tool in node npm ninja; do
  if command -v "$tool" >/dev/null; then echo "$tool is still on PATH" >&2; exit 1; fi
done

# The README's three commands; without a network where a namespace of our
# own can take it away.
offline=()
if unshare -rn true 2>/dev/null; then
  offline=(unshare -rn)
  echo "building without a network (a network namespace of its own)"
else
  echo "building with the network present: no network namespace can be made here"
fi
"${offline[@]}" cmake -S "$src" -B "$work/build" -DBUILD_TESTING=OFF >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
"${offline[@]}" cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -n 50 "$work/build.log"; exit 1; }
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
grep -qx "CMAKE_GENERATOR:INTERNAL=Unix Makefiles" "$work/build/CMakeCache.txt"
! grep -Eiq "^[A-Z_]*(NODE|NPM|NINJA)[A-Z_]*:" "$work/build/CMakeCache.txt"

test -f "$work/prefix/include/orvel/pyblock.h"
test -f "$work/prefix/lib/liborvelblocks.a"
# Dependencies are named, never pinned to a path of the building machine.
! grep -q "/libcivetweb" "$work/prefix/lib/cmake/OrvelRT/OrvelRTTargets.cmake"
test -f "$work/prefix/lib/cmake/OrvelRT/FindCivetWeb.cmake"
cmake -S "$src/docs/examples/user_model" -B "$work/user" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/user" >/dev/null
test -f "$work/prefix/share/doc/orvel_rt/uPlot.LICENSE"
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
# The live monitor comes with the installed library: its page, over loopback.
python3 "$src/tests/install/check_monitor_page.py" "$work/user/gain_model" \
  "$src/CodeGen/LinuxRT/runtime/monitor/web/vendor"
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
# The drive example: parameters, subsystems from the shipped library, a
# 100 Hz speed loop around a 1 kHz current loop and a recording named by its
# signals, checked period by period against a recomputation.
mkdir -p "$work/examples"
cp -r "$src/docs/examples/drive" "$src/docs/examples/subsystems" "$work/examples/"
cmake -S "$work/examples/drive" -B "$work/drive" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/drive" >/dev/null
(cd "$work" && "$work/drive/drive" -f 0.9995)
python3 "$src/tests/install/check_drive.py" "$work/drive.csv"
"$work/drive/drive" -L | grep -qx "block speed_loop.integral (discrete_integrator), every 10 periods (0.01 s) from period 0"
"$work/drive/drive" -L | grep -qx "parameter Ts = 0.001"
# Editing a subsystem's file regenerates the module at the next build.
grep -q '{0.5, -0.025, 0.5, 0.9999, 0.5,' "$work/drive/drive_gen/drive.c"
sed -i 's/^  R: 1.0 /  R: 1.5 /' "$work/examples/subsystems/dc_motor.yaml"
cmake --build "$work/drive" >/dev/null
grep -q '{0.25, -0.025, 0.5, 0.9999, 0.5,' "$work/drive/drive_gen/drive.c"
# A mistake inside a subsystem points into its file, with the instance path.
sed -i 's/type: discrete_integrator/type: discrete_integratr/' "$work/examples/subsystems/pi_current_loop.yaml"
if "$work/prefix/bin/orvel-gen" --stdout "$work/examples/drive/drive.yaml" >/dev/null 2>"$work/drive_bad.log"; then
  echo "a subsystem with an unknown block type generated" >&2
  exit 1
fi
grep -q "$work/examples/drive/../subsystems/pi_current_loop.yaml:15:28: in instance 'speed_loop': unknown block type 'discrete_integratr'" "$work/drive_bad.log"
# A value the block's own check refuses stops the generator at the value,
# inside the subsystem (a negative limit puts lower above upper).
sed -i 's/type: discrete_integratr/type: discrete_integrator/' "$work/examples/subsystems/pi_current_loop.yaml"
sed -i 's/limit: Imax}/limit: -Imax}/' "$work/examples/drive/drive.yaml"
if "$work/prefix/bin/orvel-gen" --stdout "$work/examples/drive/drive.yaml" >/dev/null 2>"$work/drive_bad.log"; then
  echo "a saturation with lower above upper generated" >&2
  exit 1
fi
grep -q "pi_current_loop.yaml:17:76: block 'speed_loop.limit' refuses its parameters: saturation: parameter lower (realPar\[0\]) = 5 is above upper (realPar\[1\]) = -5" "$work/drive_bad.log"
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
# The installed sweep tool over the installed example, which names the
# installed simulation; run from elsewhere than the tree.
test -x "$work/prefix/bin/orvel-pack-fmu"
(cd "$work" && "$work/prefix/bin/orvel-sweep" --no-plots -j 2 -o "$work/sweep" \
  "$work/prefix/share/orvel/examples/sweeps/current_loop.yaml" >"$work/sweep.log" 2>&1) ||
  { cat "$work/sweep.log"; exit 1; }
python3 - "$work/sweep/results.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert len(rows) == 15, len(rows)  # 3 x 5 grid points
assert sorted({float(r["pid_q.Kp"]) for r in rows}) == [0.5, 1.0, 2.0], rows[0]
ki = sorted({float(r["pid_q.Ki"]) for r in rows})
assert len(ki) == 5 and ki[0] == 0.0 and ki[-1] == 0.2, ki
assert all(r["status"] == "0" and float(r["speed_final"]) == float(r["speed_final"]) for r in rows), rows
PY
echo "installed runtime builds and runs a user model, a diagram, an exported FMU and a sweep"
