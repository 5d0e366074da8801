#!/usr/bin/env python3
"""Checks the recording of docs/examples/drive against the cascade worked
out by hand from its diagram and subsystems, period by period, exactly:

- every 1 ms period, in this order of the values it sees: the step
  reference (100 rad/s from t = 0.05 s), the motor's outputs (its states:
  no feedthrough), the sensor's output (its state), the speed PI every
  tenth period only (its output held in between), the current PI;
- after the period: the motor advances by forward Euler with the voltage of
  the period, the sensor by its exact first-order step, the integrators by
  Ki T e, T = 1 ms for the current loop and 10 ms for the speed loop.

The columns are named by the signals (the recorder's header: 1).
    check_drive.py drive.csv
"""
import csv
import math
import sys


def clamp(v, lo, hi):
    return hi if v > hi else (lo if v < lo else v)


def main():
    rows = list(csv.reader(open(sys.argv[1])))
    header = ["time", "speed_ref", "current_ref", "current", "speed", "speed_measured", "voltage"]
    assert rows[0] == header, rows[0]
    rows = [[float(v) for v in r] for r in rows[1:]]
    Ts = 1 / 1000
    R, L, Ke, Kt, J, B = 1.0, 0.002, 0.05, 0.05, 1.0e-4, 1.0e-5
    A = [[1 - Ts * R / L, -Ts * Ke / L], [Ts * Kt / J, 1 - Ts * B / J]]
    Bu = [Ts / L, 0.0]
    a = -math.expm1(-Ts / (2 * Ts))
    x = [0.0, 0.0]   # motor: current, speed
    sensor = 0.0
    s_speed = s_current = 0.0
    current_ref = 0.0
    t = 0.0
    for p, row in enumerate(rows):
        speed_ref = 100.0 if t >= 0.05 else 0.0
        current, speed = x
        measured = sensor
        if p % 10 == 0:
            e_speed = speed_ref - measured
            current_ref = clamp((0.0 + 0.1 * e_speed) + s_speed, -5.0, 5.0)
        e_current = current_ref - current
        voltage = clamp((0.0 + 2.0 * e_current) + s_current, -24.0, 24.0)
        want = [t, speed_ref, current_ref, current, speed, measured, voltage]
        assert row == want, (p, row, want)
        x = [(0.0 + A[0][0] * x[0] + A[0][1] * x[1]) + Bu[0] * voltage,
             (0.0 + A[1][0] * x[0] + A[1][1] * x[1]) + Bu[1] * voltage]
        sensor = sensor + a * ((0.0 + 1.0 * speed) - sensor)
        s_current = clamp(s_current + 400.0 * Ts * e_current, -1e308, 1e308)
        if p % 10 == 0:
            s_speed = clamp(s_speed + 1.0 * 0.01 * e_speed, -1e308, 1e308)
        t = t + Ts
    assert len(rows) == 1000, len(rows)
    assert abs(rows[-1][4] - 100.0) < 1.0, rows[-1]   # the speed settles on the step
    print(f"drive: {len(rows)} periods equal to the hand computation")


if __name__ == "__main__":
    main()
