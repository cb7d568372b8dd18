#!/usr/bin/env python3
"""Works out the vehicle model's values for a handful of states from the written formulas alone,
in 32-bit float and double as they are laid down, and prints them as the C++ table rows that
tests/tarnvelo/formula_test.cpp holds. Run: python3 formula_values.py"""
import math
import struct


def f(x):
    """Rounds to a 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def trunc(x):
    return int(math.trunc(x))


def fl(x):
    """A float as a C++ literal that gives back the same float."""
    return repr(f(x)) + "f"


TURN = 9.58737992553711e-05


# ---- orientation records, vector and trigonometric helpers ----
def cos_(x):
    x = abs(f(x))
    if x > 6.283185308:
        x = f(x - trunc(x / 6.283185308) * 6.283185308)
    if x <= 3.141592654:
        return f(math.sin(1.570796327 - x))
    return f(math.sin(x - 4.712388981))


def sin_(x):
    return cos_(f(1.570796327 - x))


def sin16(a):
    return trunc(sin_(f(a * TURN)) * 16384)


def cos16(a):
    return trunc(cos_(f(a * TURN)) * 16384)


def inv_sqrt(x):
    return 0.0 if x == 0 else f(1.0 / math.sqrt(x))


def cross16(a, b):
    def c(p, q, r, s):
        return trunc(f(f(p * q) - f(r * s)) * 2.0**-14)

    return [c(a[1], b[2], a[2], b[1]), c(a[2], b[0], a[0], b[2]), c(a[0], b[1], a[1], b[0])]


def normalise2d16(x, y):
    s = inv_sqrt(f(x * x + y * y)) * 16384.0
    return trunc(x * s), trunc(y * s)


def rotate_pair(s, c, m, ca, cb):
    for r in range(3):
        a, b = m[3 * r + ca], m[3 * r + cb]
        m[3 * r + ca] = f(f(a * c) + f(b * s))
        m[3 * r + cb] = f(f(b * c) - f(a * s))


def init_orientation(a, b, c):
    m = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]
    angles = [f(a * TURN), f(b * TURN), f(c * TURN)]
    if angles[2] != 0:
        rotate_pair(sin_(angles[2]), cos_(angles[2]), m, 0, 1)
    if angles[1] != 0:
        rotate_pair(f(-sin_(angles[1])), cos_(angles[1]), m, 0, 2)
    if angles[0] != 0:
        rotate_pair(sin_(angles[0]), cos_(angles[0]), m, 1, 2)
    return [trunc(v * 16384.0) for v in m]


# ---- road records: local coordinates ----
def local(origin, m, twist, p):
    d = [p[i] - origin[i] for i in range(3)]
    l = []
    for k in range(3):
        dot = f(f(f(d[0] * m[k]) + f(d[1] * m[3 + k])) + f(d[2] * m[6 + k]))
        l.append(trunc(dot * 2.0**-14))
    if twist:
        l[2] += trunc(float(l[0]) * l[1] * twist * 2.0**-22)
    return l


# ---- drivetrain: the torque map ----
COLUMNS, ROWS = 12, 10


def test_map():
    return [50 + 13 * c + 9 * r - (c * c) // 2 + (r * c) % 7 for r in range(ROWS) for c in range(COLUMNS)]


def lerp(a, b, t, n):
    return a + trunc((b - a) * t / n)


def torque_map(rpm, t, running, starter, mp, step=1000):
    w0, w11 = mp[0], mp[11]
    if 0 <= rpm < 500:
        return w0 if starter else trunc(-w0 * rpm / 500)
    if rpm < 0:
        if rpm < -1000:
            return 70
        return (w0 if starter else 0) + trunc(w11 * rpm / 1000)
    if not running:
        return -w0
    if rpm < 1000 and starter:
        return w0
    col, fc = rpm // step, rpm % step
    if col > 10:
        col, fc = 10, step - 1
    row, fr = t // 14, t % 14
    if row > 8:
        row, fr = 8, 13
    at = lambda r, c: mp[r * COLUMNS + c]
    a = lerp(at(row, col), at(row, col + 1), fc, step - 1)
    b = lerp(at(row + 1, col), at(row + 1, col + 1), fc, step - 1)
    return lerp(a, b, fr, 14)


# ---- tyres ----
def slip(ux, uy):
    ux, uy = f(ux), f(uy)
    if 0 < ux < 400:
        return f(uy / ux)
    if -400 < ux < 0:
        return f(-uy / ux)
    if ux == 0:
        return uy
    return f(uy * f(0.0025))


def tyre_constants(C, mu, Ns):
    S = f(f(f(3.0 * mu) * Ns) / C)
    a = f(C / Ns)
    b = f(f(a * a) / f(3.0 * mu))
    e = f(f(f(a * a) * a) / f(f(27.0 * mu) * mu))
    return a, S, b, e


# ---- car reset: static load and steering ----
def static_load(weight, other, wheelbase):
    return f(f(f(weight * other) / wheelbase) * f(0.5))


def steering(lock, force_factor, weight, attach2x, wheelbase, constant=614.4):
    gain = f((540.0 / lock) * 0.017453292522222223)
    s = f(f(force_factor * lock) / f(weight * f(attach2x / wheelbase)))
    scale = f(f(s * f(constant)) / lock)
    return gain, scale


# ---- body step: a reported collision ----
def collision(v, m9, u, mass_other, mass_car):
    mu = []
    for i in range(3):
        mu.append(f(f(f(u[0] * m9[i]) + f(u[1] * m9[3 + i])) + f(u[2] * m9[6 + i])))
    r = [f(mu[i] - v[i]) for i in range(3)]
    closing = f(math.sqrt(f(f(f(r[0] * r[0]) + f(r[1] * r[1])) + f(r[2] * r[2]))))
    if r[0] > -30.0:
        r[0] = -30.0
    k = f(f(2.0 * mass_other) / f(mass_other + mass_car))
    return [f(v[i] + f(r[i] * k)) for i in range(3)], closing


def main():
    print("// trig: angle, sin16, cos16")
    for a in (0, 8192, 16384, 12345, -30000, 40000, 65535):
        print(f"{{{a}, {sin16(a)}, {cos16(a)}}},")
    print("// SimDspCos of floats")
    for x in (7.0, -1.0, 13.5, 3.2):
        print(f"{{{fl(x)}, {fl(cos_(x))}}},")
    print("// cross16")
    for a, b in (([16384, 0, 0], [0, 16384, 0]), ([11585, 11585, 0], [-3000, 16000, 7]), ([16383, -16384, 1234], [321, 16384, -16384])):
        print(f"{{{{{a[0]}, {a[1]}, {a[2]}}}, {{{b[0]}, {b[1]}, {b[2]}}}, {{{', '.join(map(str, cross16(a, b)))}}}}},")
    print("// normalise2d16")
    for x, y in ((3, 4), (16384, 16384), (-7, 1), (0, 0)):
        print(f"{{{x}, {y}, {', '.join(map(str, normalise2d16(x, y)))}}},")
    print("// init orientation: a, b, c -> Q14 words")
    for a, b, c in ((0, 0, 0), (0, 0, 16384), (4096, -8192, 12000), (30000, 1000, -20000)):
        print(f"{{{a}, {b}, {c}, {{{', '.join(map(str, init_orientation(a, b, c)))}}}}},")
    print("// road local coordinates: origin, m, twist, p -> l")
    rec = ([4000, -2000, 120], [11585, -11585, 0, 11585, 11585, 0, 0, 0, 16384])
    for twist, p in ((0, [4400, -1600, 160]), (300, [9000, 3000, -50]), (-1200, [-20000, 7777, 999])):
        print(f"{{{twist}, {{{', '.join(map(str, p))}}}, {{{', '.join(map(str, local(rec[0], rec[1], twist, p)))}}}}},")
    mp = test_map()
    print("// torque map: rpm, throttle, running, starter -> torque")
    for rpm, t, running, starter in ((0, 64, 1, 1), (250, 64, 1, 0), (-500, 0, 1, 0), (-500, 0, 1, 1), (-2000, 0, 1, 0),
                                     (700, 64, 1, 1), (3000, 0, 0, 0), (2500, 50, 1, 0), (20000, 128, 1, 0),
                                     (10999, 127, 1, 0), (1000, 14, 1, 1)):
        print(f"{{{rpm}, {t}, {running}, {starter}, {torque_map(rpm, t, running, starter, mp)}}},")
    print("// slip: ux, uy -> s")
    for ux, uy in ((0, 3), (100, 5), (400, 5), (-100, 5), (-400, 5), (399.5, -2), (-0.25, 1)):
        print(f"{{{fl(ux)}, {fl(uy)}, {fl(slip(ux, uy))}}},")
    print("// tyre constants: C, mu, Ns -> a, S, b, e")
    for C, mu, Ns in ((30000.0, 1.1, 800.0), (12345.0, 0.9, 1500.5)):
        print(f"{{{fl(C)}, {fl(mu)}, {fl(Ns)}, {', '.join(fl(v) for v in tyre_constants(f(C), f(mu), f(Ns)))}}},")
    print("// static load: weight, other axle, wheelbase -> load")
    for w, o, L in ((3220.0, 4.5, 9.0), (2897.9, -3.75, 8.6)):
        print(f"{{{fl(w)}, {fl(o)}, {fl(L)}, {fl(static_load(f(w), f(o), f(L)))}}},")
    print("// steering: lock, force factor, weight, attach 2 x, wheelbase -> gain, scale")
    for lock, ff, w, ax, L in ((9.0, 200.0, 3220.0, -5.0, 9.0), (14.5, 137.25, 2897.9, -3.9, 8.6)):
        g, sc = steering(f(lock), f(ff), f(w), f(ax), f(L))
        print(f"{{{fl(lock)}, {fl(ff)}, {fl(w)}, {fl(ax)}, {fl(L)}, {fl(g)}, {fl(sc)}}},")
    print("// collision: v, orientation floats, u, other mass, car mass -> v', closing")
    m9 = [f(x) for x in (0.8, -0.6, 0.0, 0.6, 0.8, 0.0, 0.0, 0.0, 1.0)]
    for v, u, M, mc in (([50.0, 2.0, -1.0], [0.0, 0.0, 0.0], 100.0, 100.0), ([10.0, 0.0, 0.0], [-40.0, 30.0, 5.0], 150.0, 90.0),
                        ([-5.0, 1.5, 0.0], [80.0, -10.0, 0.0], 60.0, 100.0)):
        vv, cl = collision([f(x) for x in v], m9, [f(x) for x in u], f(M), f(mc))
        print(f"{{{{{', '.join(fl(x) for x in v)}}}, {{{', '.join(fl(x) for x in u)}}}, {fl(M)}, {fl(mc)}, {{{', '.join(fl(x) for x in vv)}}}, {fl(cl)}}},")


if __name__ == "__main__":
    main()
