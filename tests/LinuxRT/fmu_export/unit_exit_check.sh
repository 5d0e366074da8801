#!/bin/sh
# The check that runs after a unit's library is linked, on copies of two
# libraries: one that refers to exit is removed with a message, a unit that
# does not is kept.
#   unit_exit_check.sh CMAKE ORVELMODELFMU.cmake NM EXITING.so UNIT.so WORKDIR
set -u
cmake=$1 check=$2 nm=$3 exiting=$4 unit=$5 work=$6
rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$exiting" "$work/exiting.so" && cp "$unit" "$work/unit.so" || exit 1
err=$("$cmake" -DORVEL_UNIT_LIBRARY="$work/exiting.so" -DORVEL_NM="$nm" -P "$check" 2>&1)
status=$?
expected="exiting.so refers to exit: a block of the model ends the process when it fails, which would end the importer's; the unit is not built"
if [ $status -eq 0 ] || [ -e "$work/exiting.so" ]; then
  echo "a library that refers to exit passed the check (status $status): $err"; exit 1
fi
case $(printf '%s' "$err" | tr '\n' ' ' | tr -s ' ') in
  *"$expected"*) ;;
  *) echo "unexpected message: $err"; exit 1 ;;
esac
if ! err=$("$cmake" -DORVEL_UNIT_LIBRARY="$work/unit.so" -DORVEL_NM="$nm" -P "$check" 2>&1) ||
   [ ! -e "$work/unit.so" ]; then
  echo "a unit that ends no process was refused: $err"; exit 1
fi
rm -rf "$work"
