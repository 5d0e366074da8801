#!/usr/bin/env python3
"""Checks the recording of docs/examples/step_pid against the loop worked out
by hand from the diagram: per period T = 0.01 s the PI law
    e = r - x,  s = s + Ki e,  u = Kp e + s          (Kp = 2, Ki = 0.05)
then ten sub-steps of h = T / 10 in which the slope 2 u - 2 x is evaluated at
the start of each sub-step and held over it:
    x = x + h (2 u - 2 x)
and the step r = 1 from t = 0.1 s on. The recorder sees r, x, u of the period.
    check_step_pid.py step_pid.csv
"""
import sys


def main():
    rows = [line.strip().split(",") for line in open(sys.argv[1])]
    assert rows[0] == ["time", "u1", "u2", "u3"], rows[0]
    rows = [[float(v) for v in r] for r in rows[1:]]
    T, h, Kp, Ki = 0.01, 0.01 / 10, 2.0, 0.05
    x = s = e_last = 0.0
    t = 0.0
    worst = 0.0
    for k, (rt, rr, rx, ru) in enumerate(rows):
        r = 1.0 if t >= 0.1 else 0.0
        e = r - x
        s = e * Ki + s
        u = (e - e_last) * 0.0 + (Kp * e + s)
        e_last = e
        assert rt == t, (k, rt, t)
        assert rr == r, (k, rr, r)
        worst = max(worst, abs(rx - x), abs(ru - u))
        for _ in range(10):
            x = x + h * (2 * u - 2 * x)
        t = t + T
    # -f 3: periods run while the accumulated time is below 3 s.
    periods, tf = 0, 0.0
    while tf < 3.0:
        periods, tf = periods + 1, tf + T
    assert len(rows) == periods, (len(rows), periods)
    # The state goes through the ODE stepper: agreement to rounding.
    assert worst < 1e-9, worst
    # Integral action: the output settles on the reference.
    assert abs(rows[-1][2] - 1.0) < 0.02, rows[-1]
    # Before the step nothing moves.
    assert all(r[2] == 0.0 and r[3] == 0.0 for r in rows[:10])
    print(f"step_pid: {len(rows)} periods agree with the hand computation (largest difference {worst:.3g})")


if __name__ == "__main__":
    main()
