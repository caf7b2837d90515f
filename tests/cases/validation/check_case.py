"""Checks what a validation run of tav2d wrote against the analytical answer of its case.

    check_case.py <check> <run dir> [<second dir>] <base> [--at hours] [--label text] --summary file

Each quantity is printed as one line
    case  quantity  expected  got  relative error  tolerance  PASS|FAIL
and appended to the summary table; the exit status is 1 when any line fails. Results are read
from the files the run wrote: the OLVA solution datasets (<base>_wse.h5, <base>_vel.h5, read with
h5py) and the observation-cell series (<base>_eta.txt), the grid from <base>.tel.
"""
import argparse
import glob
import math
import os
import sys

import h5py
import numpy as np

NULL = -999.0
G = 9.81


class Report:
    def __init__(self, case, summary):
        self.case, self.summary, self.failed, self.lines = case, summary, False, []

    def line(self, quantity, expected, got, tol, ok=None, rel=None):
        """One row. By default a row passes when |got - expected| <= tol (tol absolute)."""
        if rel is None:
            rel = abs(got - expected) / abs(expected) if expected not in (0, 0.0) else abs(got - expected)
        if ok is None:
            ok = abs(got - expected) <= tol
        self.failed |= not ok
        text = "%-22s %-44s %14.7g %14.7g %12.3e %12.3g  %s" % (self.case, quantity, expected, got, rel, tol,
                                                               "PASS" if ok else "FAIL")
        print(text)
        self.lines.append(text)

    def close(self):
        if self.summary:
            with open(self.summary, "a") as f:
                for t in self.lines:
                    f.write(t + "\n")
        return 1 if self.failed else 0


def read_tel(path):
    """Cell areas and bed elevations (positive up) in cell-ID order, and the centres."""
    with open(path) as f:
        f.readline()
        n = int(float(f.readline().split()[3]))
        rows = [f.readline().split() for _ in range(n)]
    a = np.array([[float(v) for v in r[:14]] for r in rows])
    return a[:, 3] * a[:, 4], -a[:, 13], a[:, 1], a[:, 2]


def dataset(path, name):
    with h5py.File(path, "r") as f:
        g = f["Simulation/" + name]
        return np.array(g["Times"][:]), np.array(g["Values"][:])


def series(path):
    """Observation-cell series: times (s) and one column per cell; repeated headers skipped."""
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("%") or not line.strip():
                continue
            rows.append([float(v) for v in line.split()])
    a = np.array(rows)
    return a[:, 0] * 3600.0, a[:, 1:]


def zero_crossings(t, e):
    z = []
    for i in range(len(e) - 1):
        if e[i] == 0.0 or e[i] * e[i + 1] < 0.0:
            z.append(t[i] - e[i] * (t[i + 1] - t[i]) / (e[i + 1] - e[i]))
    return np.array(z)


def extrema(t, e):
    """Local extremes (time, value) refined by a parabola through the three points around each."""
    out = []
    for i in range(1, len(e) - 1):
        if (e[i] - e[i - 1]) * (e[i + 1] - e[i]) < 0.0:
            d = e[i + 1] - 2 * e[i] + e[i - 1]
            s = 0.5 * (e[i - 1] - e[i + 1]) / d if d != 0 else 0.0
            out.append((t[i] + s * (t[i + 1] - t[i]), e[i] - 0.25 * (e[i - 1] - e[i + 1]) * s))
    return out


# ---- cases -------------------------------------------------------------------------------------


def check_lake(r, run, base):
    # Still water at 0.5 m over the sloping bed: every written step must show it.
    area, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    wet = eta != NULL
    # Every step is listed; the list's last time may fall just beyond the end in single precision.
    r.line("steps written (at least)", 360, len(t), 0, ok=len(t) >= 360)
    # The level is solved to the pressure-correction tolerance; 1e-5 m is far above single-precision
    # round-off of 0.5 m (6e-8) and far below any spurious current's signature.
    r.line("max |eta - 0.5| (m)", 0.0, float(np.max(np.abs(eta[wet] - 0.5))), 1e-5)
    speed = np.hypot(vel[..., 0], vel[..., 1])
    r.line("max speed (m/s)", 0.0, float(np.max(speed[wet])), 1e-5)
    changed = int(np.sum(np.any(wet != wet[0], axis=1)))
    r.line("steps whose wet set changed", 0, changed, 0)
    vol = np.array([np.sum(area[w] * (e[w] - zb[w])) for e, w in zip(eta, wet)])
    # Mass is conserved to the solver's round-off: relative 1e-6 of the basin's volume.
    r.line("volume change (relative)", 0.0, float(np.max(np.abs(vol / vol[0] - 1.0))), 1e-6)


def check_lake_cold(r, run, base):
    # A level at 0 over the same bed from a cold start: nothing may move, not even by one bit.
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    wet = eta != NULL
    r.line("steps written", 13, len(t), 0)
    r.line("max |eta| (m), bit-exact", 0.0, float(np.max(np.abs(eta[wet]))), 0.0)
    r.line("max |u|, |v| (m/s), bit-exact", 0.0, float(np.max(np.abs(vel[wet]))), 0.0)


def seiche(r, run, base, period_tol, damping):
    L, h, a0 = 10000.0, 10.0, 0.05
    T1 = 2 * L / math.sqrt(G * h)
    t, e = series(os.path.join(run, base + "_eta.txt"))
    west = e[:, 0]
    z = zero_crossings(t, west)
    # Half periods between successive crossings; their mean over the run is the period.
    T = 2.0 * (z[-1] - z[0]) / (len(z) - 1)
    r.line("period (s) vs 2L/sqrt(gh)", T1, T, period_tol * T1)
    ext = extrema(t, west)
    # The first maximum after the start, one period on, against the start level at the cell.
    eta0 = a0 * math.cos(math.pi * 50.0 / L)
    peak = [v for (tt, v) in ext if 0.75 * T1 < tt < 1.25 * T1 and v > 0]
    ratio = peak[0] / eta0
    damping(r, ratio, T1)
    # Without friction the scheme may only damp. The wave steepens as it travels (its second
    # harmonic, resonant with the second mode, grows by (3/8) k a^2 c / h per unit time, about
    # 0.6 mm per period here), so the extremes at the wall are no measure of growth: the
    # fundamental's amplitude, fitted period by period, and the total energy are.
    w = 2 * math.pi / T1
    fits = []
    for k in range(int(t[-1] // T1)):
        m = (t >= k * T1) & (t < (k + 1) * T1)
        tm = t[m]
        A = np.c_[np.cos(w * tm), np.sin(w * tm), np.ones(m.sum()), np.cos(2 * w * tm), np.sin(2 * w * tm),
                  np.cos(3 * w * tm), np.sin(3 * w * tm)]
        x = np.linalg.lstsq(A, west[m], rcond=None)[0]
        fits.append(math.hypot(x[0], x[1]))
    # One printed unit of the series (5 significant digits of 5 cm) is the resolution.
    grown = sum(1 for a, b in zip(fits, fits[1:]) if b > a + 1e-6)
    r.line("periods whose fundamental grew", 0, grown, 0)
    area, zb, x, _ = read_tel(os.path.join(run, base + ".tel"))
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    energy = [np.sum(area * (0.5 * G * e * e + 0.5 * (e - zb) * (v[:, 0] ** 2 + v[:, 1] ** 2))) for e, v in zip(eta, vel)]
    rises = sum(1 for a, b in zip(energy, energy[1:]) if b > a * (1 + 1e-6))
    r.line("outputs whose energy rose", 0, rises, 0)
    # Volume from the whole-field levels.
    vol = np.array([np.sum(area * (row - zb)) for row in eta])
    anomaly = np.sum(area * np.abs(eta[0]))
    r.line("volume drift / initial anomaly", 0.0, float(np.max(np.abs(vol - vol[0])) / anomaly), 1e-4)


def check_seiche(r, run, base):
    def damping(r, ratio, T1):
        # Backward Euler damps a mode of frequency w by (1 + w^2 dt^2)^(-1/2) per step.
        w, dt = 2 * math.pi / T1, 10.0
        expect = (1 + (w * dt) ** 2) ** (-T1 / (2 * dt))
        r.line("amplitude after one period", expect, ratio, 0.02)

    seiche(r, run, base, 0.01, damping)


def check_seiche3(r, run, base):
    def damping(r, ratio, T1):
        # The second-order scheme hardly damps: more than 0.97 of the amplitude after a period.
        r.line("amplitude after one period (> 0.97)", 1.0, ratio, 0.03, ok=ratio > 0.97)

    seiche(r, run, base, 0.005, damping)


def kind(path):
    """Velocity files are compared on the scale of the velocities, the others on their own."""
    return "vel" if path.endswith(("_u.txt", "_v.txt", "_vel.h5")) else os.path.basename(path)


def check_threads(r, a, b, base):
    """The same files from two thread counts. The solvers' norms are sums of per-thread partial
    sums, so another thread count may differ at round-off: 1e-6 of each quantity's scale."""
    files = sorted(glob.glob(os.path.join(a, base + "_*.h5"))) + sorted(glob.glob(os.path.join(a, base + "_*.txt")))
    pairs, scale = [], {}
    for fa in files:
        fb = os.path.join(b, os.path.basename(fa))
        if fa.endswith(".h5"):
            with h5py.File(fa, "r") as x, h5py.File(fb, "r") as y:
                names = []
                x.visit(lambda n: names.append(n) if n.endswith("/Values") else None)
                pairs += [(kind(fa), np.array(x[n][:]), np.array(y[n][:])) for n in names]
        else:
            pairs.append((kind(fa), series(fa)[1], series(fb)[1]))
    for k, va, vb in pairs:
        live = va[va != NULL]
        scale[k] = max(scale.get(k, 0.0), float(np.max(np.abs(live))) if live.size else 0.0)
    worst, exact = 0.0, True
    for k, va, vb in pairs:
        exact &= va.shape == vb.shape and np.array_equal(va, vb)
        if va.shape != vb.shape:
            worst = math.inf
            continue
        worst = max(worst, float(np.max(np.abs(va - vb))) / max(scale[k], 1e-30))
    r.line("files compared", len(files), len(files), 0, ok=len(files) > 0)
    r.line("max difference / scale" + (" (bit-identical)" if exact else ""), 0.0, worst, 1e-6)


def check_hotstart(r, whole, legs, base, at):
    """The run stopped at `at` hours and continued from its hot-start file against the whole run."""
    tw, ew = dataset(os.path.join(whole, base + "_wse.h5"), "Water_Elevation")
    tl, el = dataset(os.path.join(legs, base + "_wse.h5"), "Water_Elevation")
    r.line("output times equal the whole run's", 1, int(np.array_equal(tw, tl)), 0)
    if len(tw) != len(tl):
        return
    before = tw <= at + 1e-9
    r.line("levels up to the restart, bit-identical", 0.0, float(np.max(np.abs(ew[before] - el[before]))), 0.0)
    # After the restart the first step is first order and the face fluxes start from the
    # hot-start state, so the runs differ at round-off of the outer iterations.
    r.line("max |eta - whole run| after restart (m)", 0.0, float(np.max(np.abs(ew[~before] - el[~before]))), 1e-5)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("check")
    p.add_argument("dirs", nargs="+")
    p.add_argument("--at", type=float, default=0.0)
    p.add_argument("--label", default="")
    p.add_argument("--summary", default="")
    a = p.parse_args()
    *dirs, base = a.dirs
    r = Report(a.label or base, a.summary)
    if a.check == "threads":
        check_threads(r, dirs[0], dirs[1], base)
    elif a.check == "hotstart":
        r.case = a.label or base + " hot start"
        check_hotstart(r, dirs[0], dirs[1], base, a.at)
    else:
        globals()["check_" + a.check](r, dirs[0], base)
    return r.close()


if __name__ == "__main__":
    sys.exit(main())
