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
import re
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


class Water:
    """The water of every written step of a run that wets and dries, from its levels alone:
    outputs every step of a constant time step, wet cells decided by depth (no narrow-channel or
    pond rule fires). A cell is wet in step n when the level it had at the end of step n - 1 (its
    own, or the one it carried from its wet neighbours while dry) lies at least hdry above its
    bed; a wet cell's water is its depth. A dry cell's water follows the continuity without
    fluxes from its water at the two levels before (its depth where it was wet): it keeps the
    water of the level before with two levels; with three (weight w, from the second step on) it
    is ((1 + w) V1 - w/2 V2) / (1 + w/2). A cell dry at the start holds the depth above its bed,
    none below. The wet sets are checked against the written levels: a cell wet at the end of
    its step is written, a dry cell is not (a wet cell whose depth ended at hdry or less is
    written as dry)."""

    def __init__(self, area, zb, p, eta, hdry, wtime=0.0):
        # Depths in double from the stored pressures, so the check adds no rounding of its own.
        h = p.astype(np.float64) / G - zb
        wet = h[0] >= hdry
        held = np.where(wet, 0.0, np.maximum(h[0], 0.0))
        water1 = water2 = np.where(wet, h[0], held)  # at the levels before
        self.total = [float(np.sum(area * water1))]
        self.wettings, self.changed_steps, self.mismatched = 0, 0, 0
        for n in range(len(h)):
            if n > 0:
                now = h[n - 1] >= hdry
                if wtime > 0.0 and n >= 2:
                    c1, c2, c3 = 1.0 + 0.5 * wtime, 1.0 + wtime, 0.5 * wtime
                    held = np.where(water1 == water2, water1, (c2 * water1 - c3 * water2) / c1)
                else:
                    held = water1
                self.wettings += int(np.sum(now & ~wet))
                self.changed_steps += int(np.any(now != wet))
                wet = now
                water2, water1 = water1, np.where(wet, h[n], held)
                self.total.append(float(np.sum(area * water1)))
            shown = eta[n] != NULL
            self.mismatched += int(np.any(shown != (wet & (h[n] > hdry))))
        self.total = np.array(self.total)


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


def check_mesh_seiche(r, run, base):
    """The seiche on a mesh of distorted triangles, from the levels at the corner node (0, 0)
    written every minute (a crossing interpolated between two minutes is off by far less than
    the 20 s tolerance near a zero of a 2019 s wave). The period is a property of the basin, so the mesh must give it to 1 %
    as the Cartesian grid does. The amplitude is not held to the backward-Euler factor: the
    face interpolation on a distorted mesh damps somewhat more. It may only fall."""
    L, h = 10000.0, 10.0
    T1 = 2 * L / math.sqrt(G * h)
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    t = t * 3600.0
    west = eta[:, 0]
    z = zero_crossings(t, west)
    T = 2.0 * (z[-1] - z[0]) / (len(z) - 1)
    r.line("period (s) vs 2L/sqrt(gh)", T1, T, 0.01 * T1)
    w = 2 * math.pi / T1
    fits = []
    for k in range(int(t[-1] // T1)):
        m = (t >= k * T1) & (t < (k + 1) * T1)
        tm = t[m]
        A = np.c_[np.cos(w * tm), np.sin(w * tm), np.ones(m.sum()), np.cos(2 * w * tm), np.sin(2 * w * tm)]
        fits.append(math.hypot(*np.linalg.lstsq(A, west[m], rcond=None)[0][:2]))
    r.line("periods whose fundamental grew", 0, sum(1 for a, b in zip(fits, fits[1:]) if b > a), 0)
    r.line("fundamental after one period / start (< 1)", 1.0, fits[1] / fits[0] if len(fits) > 1 else 2.0, 0.0,
           ok=len(fits) > 1 and fits[1] < fits[0])


def check_mesh_seiche_rough(r, run, base):
    check_mesh_seiche(r, run, base)


def check_seiche(r, run, base):
    def damping(r, ratio, T1):
        # Backward Euler damps a mode of frequency w by (1 + w^2 dt^2)^(-1/2) per step.
        w, dt = 2 * math.pi / T1, 10.0
        expect = (1 + (w * dt) ** 2) ** (-T1 / (2 * dt))
        r.line("amplitude after one period", expect, ratio, 0.02)

    seiche(r, run, base, 0.01, damping)


def check_tel_seiche(r, run, base):
    # The same basin with a refined band: the 2:1 steps must neither reflect nor damp the wave
    # beyond what the uniform grid does, so the same period and backward-Euler tolerances hold.
    check_seiche(r, run, base)


def check_seiche3(r, run, base):
    def damping(r, ratio, T1):
        # The second-order scheme hardly damps: more than 0.97 of the amplitude after a period.
        r.line("amplitude after one period (> 0.97)", 1.0, ratio, 0.03, ok=ratio > 0.97)

    seiche(r, run, base, 0.005, damping)


def check_seiche_pond_off(r, run, base):
    # Without ponding the closed basin must behave exactly as with it: the set-up switches
    # ponding on when no water reaches an open boundary, so the same tolerances hold.
    check_seiche(r, run, base)


def check_lake_slosh(r, run, base):
    # The slosh must run up and down the beach: cells wet and dry again (a shore line that moves
    # by a few cells each way), and friction stills it. These are what the hot-start comparison
    # needs of the case; the volume the wetting and drying keeps is checked on its own case.
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    wet = eta != NULL
    r.line("outputs written (0 to 2 h every 5 min)", 25, len(t), 0)
    r.line("last output time (h)", 2.0, float(t[-1]), 1e-6)
    flipped = int(np.sum(np.any(wet != wet[0], axis=0)))
    r.line("cells that wet or dry (at least 20)", 20, flipped, 0, ok=flipped >= 20)
    speed = [float(np.max(np.hypot(v[w, 0], v[w, 1]))) for v, w in zip(vel, wet)]
    r.line("largest speed, last hour below first (m/s)", max(speed[1:13]), max(speed[13:]), 0.0,
           ok=max(speed[13:]) < max(speed[1:13]))


def check_lake_slosh_pond_off(r, run, base):
    check_lake_slosh(r, run, base)


def check_lake_open(r, run, base):
    # The same lake behind an open boundary held at its own level.
    check_lake(r, run, base)


def check_lake_settles(r, run, base):
    # Raised by 0.12 m through the open boundary, the lake must come to rest at the new level:
    # friction damps the sloshing; what is left after 12 h is the solvers' tolerance.
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    wet = eta[-1] != NULL
    r.line("level moved at the start (m)", 0.12, float(np.max(np.abs(eta[0][eta[0] != NULL] - 0.62))), 1e-6)
    r.line("max |eta - 0.62| after 12 h (m)", 0.0, float(np.max(np.abs(eta[-1][wet] - 0.62))), 1e-5)
    r.line("max speed after 12 h (m/s)", 0.0, float(np.max(np.hypot(vel[-1][wet, 0], vel[-1][wet, 1]))), 1e-5)
    r.line("wet cells after 12 h, more than at the start", 1, int(wet.sum() > (eta[0] != NULL).sum()), 0)


def check_channel(r, run, base):
    """Uniform flow: Manning's formula q = h^(5/3) sqrt(S) / n for a wide channel."""
    nx, ny, n, S, Q, B = 200, 4, 0.025, 1e-4, 253.984, 200.0
    h_n = (Q / B * n / math.sqrt(S)) ** 0.6
    area, zb, x, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    # Steady: the last hour changed the level by far less than the tolerances below.
    r.line("level change in the last hour (m)", 0.0, float(np.max(np.abs(eta[-1] - eta[-2]))), 1e-4)
    h = (eta[-1] - zb).reshape(ny, nx)
    u = vel[-1][:, 0].reshape(ny, nx)
    mid = slice(nx // 4, 3 * nx // 4)  # the middle half, away from the boundaries' adjustment
    r.line("normal depth, middle half, min (m)", h_n, float(h[:, mid].min()), 0.01 * h_n)
    r.line("normal depth, middle half, max (m)", h_n, float(h[:, mid].max()), 0.01 * h_n)
    U = Q / (B * h_n)
    r.line("mean velocity, middle half, min (m/s)", U, float(u[:, mid].min()), 0.01 * U)
    r.line("mean velocity, middle half, max (m/s)", U, float(u[:, mid].max()), 0.01 * U)
    xs = x.reshape(ny, nx)[0, mid]
    slope = -np.polyfit(xs, eta[-1].reshape(ny, nx)[:, mid].mean(axis=0), 1)[0]
    r.line("water-surface slope", S, float(slope), 0.02 * S)
    # Discharge through every cross-section of cells: sum of u h dy over the column.
    q = (h * u * 50.0).sum(axis=0)
    r.line("discharge, worst section (m^3/s)", Q, float(q[np.argmax(np.abs(q - Q))]), 0.005 * Q)


def check_sediment_basin(r, run, base):
    """Sand in a closed basin (40 x 4 cells of 50 m, bed at 0 m, 2 m of water) stirred by a seiche
    of 0.3 m for 3 h, the bed free from the start, total-load factor 0.5. Nothing crosses the
    walls, so at every output the sand in the water and in the bed,
        M(t) = sum A (h Ct / btk + (1 - p) rho_s (zb - zb0)),
    keeps its start value. |M(t) - M(0)| <= 1e-3 S, S the largest sum A h Ct / btk. The scheme
    conserves by construction; what is left is the flow's continuity defect in the storage split,
    the solve's residual and float sums (measured 4e-7 of S). A lost term is 1e-2 or more: the
    depth rescale left out, the factor btk dropped (S itself), a clip that adds mass. The bed at
    0 m keeps the float rounding of zb (1e-11 m) far below the exchange (1e-5 m); the deep variant
    (sediment_basin_deep: bed at -20 m, where zb's float spacing is 1.9e-6 m) shows that the bed
    change is held without that rounding (summed into a float zb step by step, 64 % of M is lost)."""
    A, btk, p, rho_s = 2500.0, 0.5, 0.4, 2650.0
    sed = os.path.join(run, base + "_sed.h5")
    morph = os.path.join(run, base + "_morph.h5")
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, ct = dataset(sed, "Concentration")
    _, depth = dataset(morph, "Depth")
    _, change = dataset(morph, "Morphology_Change")
    r.line("outputs, every 10 min to 3 h", 19, len(t), 0, ok=len(t) == 19 and len(ct) == 19 and len(change) == 19)
    wet = (eta != NULL) & (ct != NULL)
    h = np.where(wet, eta.astype(np.float64) + depth.astype(np.float64), 0.0)
    susp = np.sum(A * h * np.where(wet, ct.astype(np.float64), 0.0) / btk, axis=1)
    bed = np.sum(A * (1.0 - p) * rho_s * change.astype(np.float64), axis=1)
    M = susp + bed
    S = float(susp.max())
    r.line("sand in suspension, largest (kg), above 100", 100.0, S, 0, ok=S > 100.0)
    r.line("bed moved, largest |zb - zb0| (m), above 1e-6", 1e-6, float(np.max(np.abs(change))), 0,
           ok=float(np.max(np.abs(change))) > 1e-6)
    r.line("max |M(t) - M(0)| / S", 0.0, float(np.max(np.abs(M - M[0]))) / S, 1e-3)


def sediment_budgets(run):
    """The cumulative lines of every step's sediment budget in console.txt: time (h) and storage,
    net efflux, erosion, deposition and balance (m^3 of solids)."""
    rows, t, take = [], None, False
    with open(os.path.join(run, "console.txt")) as f:
        for line in f:
            if line.startswith("ntime="):
                t = float(line.rsplit("time=", 1)[1]) / 3600.0
            elif line.startswith(" Sediment Balance Volumes"):
                take = True
            elif take and line.startswith(" Cumulative "):
                rows.append([t] + [float(v) for v in line[len(" Cumulative"):].split()])
                take = False
    return np.array(rows)


def hump_state(run, base):
    """Times (h), beds (m, up), wet concentrations (0 where dry) and depths of every output."""
    t, depth = dataset(os.path.join(run, base + "_morph.h5"), "Depth")
    _, ct = dataset(os.path.join(run, base + "_sed.h5"), "Concentration")
    _, cs = dataset(os.path.join(run, base + "_sed.h5"), "Capacity")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    wet = (eta != NULL) & (ct != NULL)
    zb = -depth.astype(np.float64)
    h = np.where(wet, eta.astype(np.float64) - zb, 0.0)
    return t, zb, np.where(wet, ct.astype(np.float64), 0.0), np.where(wet, cs.astype(np.float64), 0.0), h


def check_hump_channel(r, run, base, ref):
    """A hump of sand (5 cm, 100 m) in a uniform current of 1.2 m/s over 2 m of water, one grain
    size of 0.25 mm, the bed free from 1.5 h, against its twin without the hump (the reference
    run). From 1.5 h to the end:

    1. The hump moves at the celerity of the Exner equation, c = q dC*/dzb / ((1 - p) rho_s),
       with dC*/dzb the model's own capacity over the hump against the twin at 1.5 h (its free
       surface included): 5 %. The transport lags its capacity over the adaptation length (10 m,
       a tenth of the hump) and the bed-slope diffusion flattens the hump as it goes (measured
       -3 %); a lost porosity or a bed change of the wrong size is 40 % off or more.
    2. The hump's sand, sum A (zb - zb twin), with what the two runs took in and gave out at their
       boundaries (the budgets' net effluxes) and held in suspension (from the written
       concentrations) counted, is kept: 1e-3 of the hump's volume (measured 4e-6). Without the
       boundaries it falls by 1 %: the inflow's sand is the capacity of the inflow cell, which the
       hump's backwater (1.5 mm) lowers by 0.2 %, so the hump run takes in less sand than its
       twin, steadily. That difference is shown: it must be there, and be what is missing.
    3. The run's budget from what it wrote: the bed's change (1 - p) plus the suspension's (h C /
       btk / rho_s) plus its net efflux closes to 1e-4 of the volume of bed it moved (the
       erosion): the concentration iterations end at a residual that leaves 1e-7 m^3 a step
       (measured 7e-6 of the 14 m^3 moved); a lost term (the porosity, btk, a boundary's inflow)
       is 1e-2 or more."""
    p, rho_s, btk, q = 0.4, 2650.0, 0.5, 2.4
    area, _, x, _ = read_tel(os.path.join(run, base + ".tel"))
    rdir, rbase = os.path.split(ref)
    t, zb, ct, cs, h = hump_state(run, base)
    tf, zbf, ctf, csf, hf = hump_state(rdir, rbase)
    k0 = int(np.argmin(np.abs(t - 1.5)))
    k1 = len(t) - 1
    r.line("outputs of both runs, every 15 min to 5.5 h", 23, len(t), 0, ok=len(t) == 23 and np.array_equal(t, tf))
    dz = zb - zbf
    V = np.sum(area * dz, axis=1)
    # 1. Celerity.
    m = dz[k0] > 0.005
    slope = float(np.polyfit(dz[k0][m], (cs[k0] - csf[k0])[m], 1)[0])
    c = q * slope / ((1.0 - p) * rho_s) * 3600.0
    xc = np.sum(area * dz * x, axis=1) / V
    moved = (xc[k1] - xc[k0]) / (t[k1] - t[k0])
    r.line("hump celerity (m/h) vs Exner", c, float(moved), 0.05 * c)
    # 2. The hump's sand.
    bh, bf = sediment_budgets(run), sediment_budgets(rdir)
    susp = np.sum(area * h * ct, axis=1) / btk / rho_s
    suspf = np.sum(area * hf * ctf, axis=1) / btk / rho_s

    def at(b, hours):
        return b[int(np.argmin(np.abs(b[:, 0] - hours)))]

    worst, gap = 0.0, 0.0
    for k in range(k0, k1 + 1):
        eh, ef = at(bh, t[k])[2] - at(bh, t[k0])[2], at(bf, t[k])[2] - at(bf, t[k0])[2]
        counted = ((eh - ef) + (susp[k] - susp[k0]) - (suspf[k] - suspf[k0])) / (1.0 - p)
        worst = max(worst, abs(V[k] + counted - V[k0]))
        gap = eh - ef
    r.line("less sand in with the hump than without (m^3)", 0.0, gap, 0, ok=gap > 0.0)
    r.line("hump's sand, boundaries counted, vs start (rel.)", 0.0, worst / V[k0], 1e-3)
    # 3. The run's budget from its outputs.
    bed = np.sum(area * (zb[k1] - zb[k0])) * (1.0 - p)
    eros = np.sum(area * np.maximum(0.0, zb[k0] - zb[k1])) * (1.0 - p)
    closure = bed + (susp[k1] - susp[k0]) + (at(bh, t[k1])[2] - at(bh, t[k0])[2])
    r.line("budget: bed + suspension + efflux, / moved", 0.0, abs(closure) / eros, 1e-4)


def check_sediment_channel(r, run, base):
    """Sand in the uniform flow of the Manning channel (200 x 4 cells of 50 m), clear water at the
    inflow, total load adapting over L = 100 m, the bed free from 11 h on; read at 12 h.

    1. The middle half carries its capacity: Concentration = Capacity to 1e-2. What is left is the
       lag behind a capacity that changes along the channel, about L dC*/dx / C* (1e-3 at most,
       measured 5e-5 here); a wrong sign, scale or level in the exchange is O(1).
    2. The first twelve cells against the upwind steady balance of each cell, q (C_i - C_(i-1)) =
       (q / L) dx (C*_i - C_i), i.e. C_i = (L C_(i-1) + dx C*_i) / (L + dx) from C_0 = 0 with the
       written capacities: 1e-3 relative. The mixing (about 6e-3 m^2/s against U dx = 32 m^2/s
       per cell) and single precision leave 1e-4 (measured 7e-5); an adaptation length 10 % off
       moves the near cells by several per cent, an inflow that is not clear by more.
    3. The first cell erodes: its last-hour bed change against the exchange q / L (C* - C) over
       3600 s in (1 - p) rho_s of bed, from the 12 h values: 1 %. Over the hour the cell deepens
       by 2.5 mm of 2 m and its load follows (measured 0.2 %); a lost porosity is 67 %.
    4. The middle half's last-hour bed change is at most 1e-2 of the first cell's (its exchange is
       1e-4 of the first cell's and mostly below the bed's single precision).
    5. Before 11 h the bed has not moved at all (the 10 h output, bit for bit).
    6. The four rows agree to 1e-5 of the largest concentration: nothing varies across."""
    nx, ny, dx, L, p, rho_s = 200, 4, 50.0, 100.0, 0.4, 2650.0
    sed = os.path.join(run, base + "_sed.h5")
    morph = os.path.join(run, base + "_morph.h5")
    t, ct = dataset(sed, "Concentration")
    _, cs = dataset(sed, "Capacity")
    tm, dz = dataset(morph, "Morphology_Change")
    _, depth = dataset(morph, "Depth")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    r.line("last output time (h)", 12.0, float(t[-1]), 1e-6)
    k11, k10 = int(np.argmin(np.abs(tm - 11.0))), int(np.argmin(np.abs(tm - 10.0)))
    c = ct[-1].astype(np.float64).reshape(ny, nx)
    s = cs[-1].astype(np.float64).reshape(ny, nx)
    mid = slice(nx // 4, 3 * nx // 4)
    r.line("capacity, middle half, min (kg/m^3), above 0", 0.0, float(s[:, mid].min()), 0, ok=s[:, mid].min() > 0.0)
    r.line("max |Concentration / Capacity - 1|, middle half", 0.0, float(np.max(np.abs(c[:, mid] / s[:, mid] - 1.0))),
           1e-2)
    j = 1
    cprev, worst = 0.0, 0.0
    for i in range(12):
        cprev = (L * cprev + dx * s[j, i]) / (L + dx)
        worst = max(worst, abs(c[j, i] / cprev - 1.0))
    r.line("max |C / steady upwind balance - 1|, cells 1-12", 0.0, worst, 1e-3)
    last = (dz[-1] - dz[k11]).astype(np.float64).reshape(ny, nx)
    first = float(last[j, 0])
    h = float(eta[-1].reshape(ny, nx)[j, 0]) + float(depth[-1].reshape(ny, nx)[j, 0])
    q = float(vel[-1][:, 0].reshape(ny, nx)[j, 0]) * h
    exner = -3600.0 * q / L * (s[j, 0] - c[j, 0]) / ((1.0 - p) * rho_s)
    r.line("first cell, last-hour bed change (m)", exner, first, 0.01 * abs(exner), ok=first < 0.0 and
           abs(first - exner) <= 0.01 * abs(exner))
    r.line("max |last-hour bed change|, middle half / first cell", 0.0,
           float(np.max(np.abs(last[:, mid]))) / abs(first), 1e-2)
    r.line("max |bed change| at 10 h (m), bit-exact", 0.0, float(np.max(np.abs(dz[k10]))), 0.0)
    r.line("max |C - middle row| / max C", 0.0, float(np.max(np.abs(c - c[j]))) / float(c.max()), 1e-5)


def check_sediment_graded(r, run, base):
    """The sand channel with a graded bed: classes 0.125 and 0.5 mm (limits 0.0625, 0.25, 1 mm),
    60 % and 40 % of the bed, clear water at the inflow, the bed free from the start; 4 h.

    1. D50 at the start is the median of the layer: 0.5 lies 1/6 below the top of the fine class,
       exp(ln 0.25 - (1/6) ln 4) = 0.198425 mm (1e-5: the logarithms in single precision).
    2. The first cell erodes and loses more fine sand than coarse: its D50 rises at every output
       and by more than 10 % in 4 h (measured 25 %); a sorting that handed back the wrong class
       or no class lowers it or leaves it.
    3. The eroding front coarsens most at the inflow: the first six cells' D50 falls downstream.
    4. The middle half stays at its start D50 to 1.5e-2. At the start the clear water takes its
       load from the whole bed (the budget's storage, 1.6e-4 m over the channel, about 1 % of the
       14 mm mixing layer, the fine class first); each 0.005 of fine fraction moves D50 by 1 %;
       measured 0.9 % after 4 h. A surface that did not relax to its balance drifts by tens of
       per cent.
    5. From the first hour on every step's percent mass error stays below 0.1 % (measured 0.03 %:
       the efflux taken from the boundary cells, and bed changes below zb's single precision).
    6. The log holds the two-column header and one iteration line per step (240)."""
    nx, ny, A, p = 200, 4, 2500.0, 0.4
    t, d50 = dataset(os.path.join(run, base + "_bedcomp.h5"), "D50")
    r.line("last output time (h)", 4.0, float(t[-1]), 1e-6)
    d = d50.astype(np.float64).reshape(len(t), ny, nx)
    start = math.exp(math.log(0.25) - math.log(4.0) / 6.0)
    r.line("D50 at the start (mm), max relative deviation", start, float(d[0].max()), 1e-5 * start,
           ok=float(np.max(np.abs(d[0] / start - 1.0))) <= 1e-5)
    first = d[:, 1, 0]
    rising = bool(np.all(np.diff(first) > 0.0))
    r.line("first cell D50 at 4 h / start - 1, rising at every output", 0.1, float(first[-1] / first[0] - 1.0), 0,
           ok=rising and first[-1] / first[0] - 1.0 > 0.1)
    front = d[-1, 1, :6]
    r.line("first six cells' D50 falling downstream at 4 h", 1, int(bool(np.all(np.diff(front) < 0.0))), 0)
    mid = slice(nx // 4, 3 * nx // 4)
    r.line("max |D50 / start - 1|, middle half, all outputs", 0.0, float(np.max(np.abs(d[:, :, mid] / start - 1.0))),
           1.5e-2)
    steps, worst, t_s, headers, lines = 0, 0.0, 0.0, 0, 0
    with open(os.path.join(run, "console.txt")) as f:
        for line in f:
            w = line.split()
            if line.startswith("ntime="):
                t_s = float(w[-1])
            elif "Sediment Percent Mass Error:" in line:
                if line.startswith(" Current"):
                    steps += 1
                if t_s >= 3600.0:
                    worst = max(worst, abs(float(w[-1])))
    r.line("budgets written (one per step)", 240, steps, 0)
    r.line("max |percent mass error| from 1 h on", 0.0, worst, 0.1)
    with open(os.path.join(run, "TAV_DIAG.txt")) as f:
        log = f.read().splitlines()
    for n, line in enumerate(log):
        if line == " Sediment: iter      Ctk_res       errpbk":
            headers += 1
            nxt = log[n + 1] if n + 1 < len(log) else ""
            lines += int(len(nxt) == 44 and len(nxt.split()) == 3)
    r.line("two-column iteration lines in the log", 240, min(headers, lines), 0, ok=headers == lines == 240)


def check_sediment_budget(r, run, base):
    """The shipped sediment_channel example: the channel with the bed free from the start, its
    inflow string in an OLVA file with the river's sand (none to 2 h, rising to 30 kg/s at 8 h and
    held), and the global sediment budget written every step.
    1. From the first hour on, every step's current and cumulative percent mass error stays below
       0.1 %, what the example promises. In the first hour the volumes are below what zb near
       -1.5 m holds in single precision (1.2e-7 m), hence the percentages are not checked there.
       A lost or doubled term (the series' inflow among them) is tens of per cent. The log's
       cumulative erosion is also held against the written bed at 12 h (1e-4: float sums).
    2. Every step prints the specified and the calculated inflow rate; the specified one is the
       series times the ramp to 1e-5 (the printed single precision), and, the flux boundary
       taking water in at every face, the calculated one gives it back to 1e-5 (a lost face or
       cell is a quarter off).
    3. The river's sand slows the erosion of the first cells: the first column loses less than
       half as much bed in the last hour as in the second, when the water entered clear (with a
       load of 30 of the 33 kg/s the current carries, about a tenth as much)."""
    nx, ny, A, p = 200, 4, 2500.0, 0.4
    steps, worst, cum = 0, 0.0, None
    t = 0.0
    with open(os.path.join(run, "console.txt")) as f:
        console = f.read().splitlines()
    for line in console:
        w = line.split()
        if line.startswith("ntime="):
            t = float(w[-1])
        elif line.startswith(" Cumulative  "):
            cum = [float(v) for v in w[1:6]]
        elif "Sediment Percent Mass Error:" in line:
            if line.startswith(" Current"):
                steps += 1
            if t >= 3600.0:
                worst = max(worst, abs(float(w[-1])))
    r.line("budgets written (one per step)", 720, steps, 0)
    r.line("max |percent mass error| from 1 h on", 0.0, worst, 0.1)
    tm, change = dataset(os.path.join(run, base + "_morph.h5"), "Morphology_Change")
    dz = change[-1].astype(np.float64)
    eroded = float(np.sum(np.where(dz < 0.0, dz, 0.0))) * A * (1.0 - p)
    r.line("cumulative erosion (m^3) vs written bed", eroded, cum[2], 1e-4 * abs(eroded),
           ok=eroded < -100.0 and abs(cum[2] - eroded) <= 1e-4 * abs(eroded))

    rows = inflow_rates(console)
    r.line("steps with both rate lines", 720, sum(1 for x in rows if x[2] is not None), 0)

    def series(th):
        return 0.0 if th <= 2.0 else 30.0 * (min(th, 8.0) - 2.0) / 6.0

    worst_given, worst_agree = 0.0, 0.0
    for th, given, calc in rows:
        want = series(th) * ramp(th, 0.0417 * 24.0, 60.0 / 3600.0)
        worst_given = max(worst_given, abs(given - want) / max(want, 1.0))
        worst_agree = max(worst_agree, abs(calc - given) / max(given, 1.0))
    r.line("specified vs series x ramp, worst (rel)", 0.0, worst_given, 1e-5)
    r.line("calculated vs specified (rel)", 0.0, worst_agree, 1e-5)
    first = change.astype(np.float64).reshape(len(tm), ny, nx)[:, :, 0].mean(axis=1)
    hour = lambda h: int(np.argmin(np.abs(tm - h)))
    early = first[hour(2.0)] - first[hour(1.0)]
    late = first[hour(12.0)] - first[hour(11.0)]
    r.line("first column's bed change, 11-12 h / 1-2 h", 0.0, late / early, 0.5, ok=early < 0.0 and abs(late) < 0.5 * abs(early))

    # The shipped example holds the inputs written here.
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "sediment_channel")
    same = True
    for name in (base + ".tel", "out.bid"):
        with open(os.path.join(run, name)) as a, open(os.path.join(shipped, name)) as b:
            same &= a.read() == b.read()
    with h5py.File(os.path.join(run, "in.h5"), "r") as a, h5py.File(os.path.join(shipped, "in.h5"), "r") as b:
        for name in ("Inflow/Cells", "Inflow/Sed_Times", "Inflow/Sediment"):
            same &= name in b and np.array_equal(np.array(a[name]), np.array(b[name]))
    r.line("example inputs as generated", 1, int(same), 0)


def channel_capacity(formula, h, U, rhow):
    """The capacity (kg/m^3) of 0.25 mm quartz in the channel's water (density rhow, nu 1.1812e-6,
    Manning n 0.025) at depth h and speed U by the published formula, in double precision:
    Soulsby-Van Rijn and Van Rijn (2007) for currents, Watanabe's A (tau - tau_cr) U / (rho_w g)
    with A 0.5 and tau_cr of Soulsby and Whitehouse, and Wu, Wang and Jia's bed and suspended
    loads on the Manning stress (grain Manning d^(1/6) / 20), fall velocity of Soulsby. The bed
    stress is the flow's rho_w g n^2 U^2 / h^0.3333."""
    d, rhos, nu, g, n = 0.25e-3, 2650.0, 1.1812e-6, 9.81, 0.025
    sg = (rhos / rhow - 1.0) * g
    Ds = d * sg ** (1.0 / 3.0) / nu ** (2.0 / 3.0)
    taub = rhow * g * n * n / min(h, 10.0) ** 0.3333 * U * U
    tau_cr = (0.30 / (1.0 + 1.2 * Ds) + 0.055 * (1.0 - math.exp(-0.02 * Ds))) * (rhos - rhow) * g * d
    if formula in ("soulsby", "vanrijn"):
        ucr = 0.19 * d ** 0.1 * math.log10(4.0 * h / d)
        M = max(U - ucr, 0.0) / math.sqrt(sg * d)
        if formula == "soulsby":
            qb = 0.005 * U * h * (d / h) ** 1.2 * M ** 2.4
            return rhos * (qb + 0.012 * U * d * Ds ** -0.6 * M ** 2.4) / max(U * h, 1e-5)
        qb = 0.015 * U * h * (d / h) ** 1.2 * M ** 1.5
        return rhos * (qb + 0.012 * U * d * M ** 2.4 * Ds ** -0.6) / (U * h)
    if formula == "watanabe":
        return rhos * max(0.0, taub - tau_cr) * 0.5 / (rhow * g) * U / (U * h)
    ws = nu / d * (math.sqrt(10.36 ** 2 + 1.049 * Ds ** 3) - 10.36)
    tck, Q = 0.03 * g * (rhos - rhow) * d, math.sqrt(sg * d ** 3)
    r = d ** (1.0 / 6.0) / 20.0 / n
    qb = 0.0053 * Q * max(r ** 1.5 * taub / tck - 1.0, 0.0) ** 2.2
    qs = 2.62e-5 * Q * (max(taub / tck - 1.0, 0.0) * U / ws) ** 1.74
    return rhos * (qb + qs) / (max(h, 0.15) * U)


def check_sediment_channel_formula(r, run, base, formula):
    """The channel of sediment_channel with another capacity formula, the bed free from the start
    and the global sediment budget written every step; read at 12 h.
    1. The middle half at its capacity, Concentration = Capacity to 1e-2, and its last-hour bed
       change at most 1e-2 of the first cell's, which erodes (argued for sediment_channel: the
       lag behind a capacity that changes along the channel and an exchange mostly below the
       bed's single precision leave far less; a wrong sign, scale or level is O(1)).
    2. From the first hour on, every step's current percent mass error below 0.1 %, as for the
       shipped example (before that the volumes are below what the bed's single precision
       holds); the cumulative error too. With the budget's efflux taken from the face fluxes the
       concentration equation used, both stay near 1e-3 % for every formula (Wu, which already
       carries sand while the channel is still filling, read 0.18-0.29 % cumulative when the
       efflux came from the boundary cell's h u instead).
    3. "Capacity" of a mid-channel cell (row 2, column 100) against the published formula from
       that cell's written depth and speed and the water density of the run summary (printed to
       0.01 kg/m^3, 5e-6 of it): 1e-3. The step computes it in single precision from the same
       speed and from the depth before the last bed update (which moves the middle half by less
       than 1e-5 m of 2 m); float powers and logarithms leave some 1e-6, and the written speed's
       rounding, multiplied by the formula's steepness ((U / (U - Ucr)) 2.4 = 6 for
       Soulsby-Van Rijn), stays below 1e-5. A wrong constant, diameter or branch is 1e-2 or
       more; the density of 1025 in place of the run's moves Van Rijn by 2e-3.
    4. The four rows agree to 1e-5 of the largest concentration."""
    nx, ny = 200, 4
    sed = os.path.join(run, base + "_sed.h5")
    morph = os.path.join(run, base + "_morph.h5")
    t, ct = dataset(sed, "Concentration")
    _, cs = dataset(sed, "Capacity")
    tm, dz = dataset(morph, "Morphology_Change")
    _, depth = dataset(morph, "Depth")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    r.line("last output time (h)", 12.0, float(t[-1]), 1e-6)
    k11 = int(np.argmin(np.abs(tm - 11.0)))
    c = ct[-1].astype(np.float64).reshape(ny, nx)
    s = cs[-1].astype(np.float64).reshape(ny, nx)
    mid = slice(nx // 4, 3 * nx // 4)
    r.line("capacity, middle half, min (kg/m^3), above 1e-3", 1e-3, float(s[:, mid].min()), 0,
           ok=s[:, mid].min() > 1e-3)
    r.line("max |Concentration / Capacity - 1|, middle half", 0.0, float(np.max(np.abs(c[:, mid] / s[:, mid] - 1.0))),
           1e-2)
    j = 1
    last = (dz[-1] - dz[k11]).astype(np.float64).reshape(ny, nx)
    first = float(last[j, 0])
    r.line("first cell, last-hour bed change (m), below 0", 0.0, first, 0, ok=first < 0.0)
    r.line("max |last-hour bed change|, middle half / first cell", 0.0,
           float(np.max(np.abs(last[:, mid]))) / abs(first), 1e-2)
    r.line("max |C - middle row| / max C", 0.0, float(np.max(np.abs(c - c[j]))) / float(c.max()), 1e-5)

    steps, worst, worst_cum, t, rhow = 0, 0.0, 0.0, 0.0, None
    with open(os.path.join(run, "console.txt")) as f:
        for line in f:
            w = line.split()
            if rhow is None and line.startswith("    Density:"):
                rhow = float(w[1])
            elif line.startswith("ntime="):
                t = float(w[-1])
            elif "Sediment Percent Mass Error:" in line:
                current = line.startswith(" Current")
                steps += current
                if t >= 3600.0 and current:
                    worst = max(worst, abs(float(w[-1])))
                elif t >= 3600.0:
                    worst_cum = max(worst_cum, abs(float(w[-1])))
    r.line("budgets written (one per step)", 720, steps, 0)
    r.line("max |current percent mass error| from 1 h on", 0.0, worst, 0.1)
    r.line("max |cumulative percent mass error| from 1 h on", 0.0, worst_cum, 0.1)

    i = nx // 2
    h = float(eta[-1].reshape(ny, nx)[j, i]) + float(depth[-1].reshape(ny, nx)[j, i])
    v = vel[-1].astype(np.float64)
    U = float(math.hypot(v[:, 0].reshape(ny, nx)[j, i], v[:, 1].reshape(ny, nx)[j, i]))
    want = channel_capacity(formula, h, U, rhow)
    r.line("mid-channel capacity vs formula (kg/m^3)", want, float(s[j, i]), 1e-3 * want,
           ok=want > 0.0 and abs(float(s[j, i]) - want) <= 1e-3 * want)


def check_sediment_channel_soulsby(r, run, base):
    check_sediment_channel_formula(r, run, base, "soulsby")


def check_sediment_channel_vanrijn(r, run, base):
    check_sediment_channel_formula(r, run, base, "vanrijn")


def check_sediment_channel_watanabe(r, run, base):
    check_sediment_channel_formula(r, run, base, "watanabe")


def check_sediment_channel_wu(r, run, base):
    check_sediment_channel_formula(r, run, base, "wu")


def check_tidal(r, run, base):
    """Co-oscillating tide: frictionless linear theory gives eta(x) = a cos(k(L - x)) / cos(kL)."""
    a, h, L = 0.1, 10.0, 40000.0
    w = math.radians(28.9841042) / 3600.0
    k = w / math.sqrt(G * h)
    t, e = series(os.path.join(run, base + "_eta.txt"))
    m = t >= 48 * 3600.0  # the last 48 h, long after the 12 h ramp

    def fit(y):
        tm = t[m]
        A = np.c_[np.ones(m.sum()), np.cos(w * tm), np.sin(w * tm), np.cos(2 * w * tm), np.sin(2 * w * tm)]
        c = np.linalg.lstsq(A, y[m], rcond=None)[0]
        return math.hypot(c[1], c[2]), math.degrees(math.atan2(c[2], c[1]))

    a_mouth, ph_mouth = fit(e[:, 0])
    a_end, ph_end = fit(e[:, 1])
    # The end cell's centre lies half a cell (200 m) from the wall.
    expect = math.cos(k * 200.0) / math.cos(k * L)
    r.line("closed-end amplitude / forcing amplitude", expect, a_end / a, 0.02 * expect)
    r.line("phase, closed end - mouth cell (deg)", 0.0, ph_end - ph_mouth, 2.0)


def check_tidal_const(r, run, base):
    """The tidal channel forced by the table's M2 (A = 0.1 m, phase 0) from 2013-02-14 00:00.

    The boundary level is f A cos(w (t + t0) + (V0 + u) - phase) with the published values of
    2013 (f = 1.022, V0 + u = 270.449 deg) and t0 = 1056 h, the start's hours into its year. A
    least-squares fit of mean, M2 and M4 over the last 48 h of the four days (the ramp ends at
    12 h), with M2's argument so formed, gives each cell's amplitude and its phase against the
    forcing.
    Frictionless linear theory gives eta(x) = f A cos(k (L - x)) / cos(kL): the closed end/mouth
    ratio is 1/cos(kL) = 1.186 and the mouth is in phase with the forcing. Both observed cells lie
    half a cell (200 m) inside the channel, which moves the ratio by -0.2 % and the mouth
    amplitude by +0.2 %; the rest of the 2 % is the discretisation (400 m cells, 120 s steps: a
    few tenths of a percent of phase speed, which kL = 0.57 turns into about 1 % at the end) and
    the ramp's transient free seiche, which nothing damps but the scheme. A tidal clock counted
    from the start instead of 1 January (1056 h of M2 is 311 deg of phase) or a wrong V0 + u fails
    the phase by far. A nodal factor left at 1 moves the amplitude by only 2.2 %, so the mouth
    amplitude is also held to theory at the cell's own place within 1 %: the boundary sets the
    level there, half a cell away, and the fit's M4 and mean leave M2 alone (got 0.2 %).
    """
    A, f, eq, t0 = 0.1, 1.022, 270.449, 1056.0
    h, L = 10.0, 40000.0
    w = math.radians(28.9841042) / 3600.0
    k = w / math.sqrt(G * h)
    t, e = series(os.path.join(run, base + "_eta.txt"))
    m = t >= 48 * 3600.0
    theta = w * (t[m] + t0 * 3600.0) + math.radians(eq)

    def fit(y):
        X = np.c_[np.ones(m.sum()), np.cos(theta), np.sin(theta), np.cos(2 * theta), np.sin(2 * theta)]
        c = np.linalg.lstsq(X, y[m], rcond=None)[0]
        return math.hypot(c[1], c[2]), math.degrees(math.atan2(c[2], c[1]))

    a_mouth, ph_mouth = fit(e[:, 0])
    a_end, _ = fit(e[:, 1])
    ratio = 1.0 / math.cos(k * L)
    r.line("closed-end / mouth amplitude", ratio, a_end / a_mouth, 0.02 * ratio)
    r.line("mouth amplitude (m), f A", f * A, a_mouth, 0.02 * f * A)
    at_cell = f * A * math.cos(k * (L - 200.0)) / math.cos(k * L)
    r.line("mouth amplitude (m), f A cos(k(L-x))/cos(kL)", at_cell, a_mouth, 0.01 * at_cell)
    r.line("mouth phase against f A cos(w(t+t0)+V0+u) (deg)", 0.0, ph_mouth, 2.0)


def check_tidal_db_channel(r, run, base, ref):
    """The tidal channel in UTM zone 18 forced by M2 from an EC2001 database (0.1 m at phase 0 at
    every node, in geographic degrees), against the same channel forced by the table's M2 of
    0.1 m at phase 0 on its cards (the reference run, tidal_const.tavcards).

    Both runs form the boundary level from the same nodal factor, equilibrium argument, speed and
    start hours; the database's amplitude is its nodes' 0.1 m times interpolation weights that
    sum to 1 in float, so the two levels differ by a few 1e-8 m at most and the flows follow. The
    series are written with 1e-6 m or finer; 1e-4 m is far below what any fault moves: a phase
    left in degrees, a clock from the run's start, a nodal factor of 1 (2.2 % of 0.1 m) or a
    boundary held at level 0 all miss by millimetres or more. The mouth is compared at every
    output; the closed end must show 1/cos(kL) as in check_tidal_const, to the same 2 %.
    """
    h, L = 10.0, 40000.0
    w = math.radians(28.9841042) / 3600.0
    k = w / math.sqrt(G * h)
    t, e = series(os.path.join(run, base + "_eta.txt"))
    rdir, rbase = os.path.split(ref)
    tr, er = series(os.path.join(rdir, rbase + "_eta.txt"))
    same_times = len(t) == len(tr) and np.array_equal(t, tr)
    r.line("outputs, as the reference run", len(tr), len(t), 0, ok=same_times)
    if not same_times:
        return
    r.line("mouth level vs table-forced run, max |difference| (m)", 0.0, float(np.max(np.abs(e[:, 0] - er[:, 0]))), 1e-4)
    m = t >= 48 * 3600.0
    theta = w * t[m]

    def amplitude(y):
        X = np.c_[np.ones(m.sum()), np.cos(theta), np.sin(theta), np.cos(2 * theta), np.sin(2 * theta)]
        c = np.linalg.lstsq(X, y[m], rcond=None)[0]
        return math.hypot(c[1], c[2])

    ratio = 1.0 / math.cos(k * L)
    r.line("closed-end / mouth amplitude", ratio, amplitude(e[:, 1]) / amplitude(e[:, 0]), 0.02 * ratio)


def ramp(t_h, dur_h, dt_h):
    """The start-up ramp as the time control forms it, in single precision."""
    T = np.float32(max(dur_h, dt_h))
    return float(np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(min(np.float32(t_h), T) * np.float32(3.1415927)) / T))


def check_wind_setup(r, run, base):
    """Wind set-up in a closed basin at rest: friction and advection drop out and the surface
    slope balances the stress, g h deta/dx = 0.0012 Cd(W) W^2 with Cd(10) = (0.4 / (14.56 -
    2 ln 10))^2 (Hsu 1988), 3.950e-6 for h = 5 m.

    Tolerances. The depth varies +-0.4 % along the basin (+-2 cm on 5 m); each face is compared
    with its own mean depth, the fitted slope with the undisturbed 5 m. The cosine ramp over 6 h
    leaves a free seiche (period 2L/sqrt(gh) = 2857 s) of at most pi^2/((wT)^2 - pi^2) = 0.44 %
    of the set-up's amplitude, barely damped by friction: it moves the fitted slope by up to
    0.53 % and a single face's by up to 0.7 %. Round-off in p = 9.81 eta is near 1e-5 of the
    slope. Hence 1 % for the fit and 2 % per face; the faults looked for are far larger (a wrong
    drag law or constant, the stress divided by h, the direction from/towards swapped: sign).
    The faces compared are those between the columns of the fit: the face between a wall column
    and its neighbour carries the wall cell's one-sided pressure gradient (5.6 % steeper, the
    next face 0.3 % flatter, the same in every row), an error of the flow's wall treatment that
    a balance of the whole basin does not see."""
    W = 10.0
    cd = (0.4 / (14.56 - 2.0 * math.log(W))) ** 2
    r.line("Cd(10 m/s), Hsu (1988)", 0.0016146, cd, 5e-8)
    setup_slopes(r, run, base, 0.0012 * cd * W * W, 0.0)


def setup_slopes(r, run, base, kin, barometric):
    """The set-up of the 10 km x 1 km basin, 5 m deep, at 10, 11 and 12 h: the fitted slope and
    every inner face's slope against kin / (g h) + barometric, kin the kinematic stress (m^2/s^2)
    and barometric the slope the pressure gradient holds, -(dp/dx) / (rho g)."""
    nx, ny, dx = 100, 10, 100.0
    slope0 = kin / (G * 5.0) + barometric
    _, zb, x, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    xs = x.reshape(ny, nx)[0]
    for hour in (10.0, 11.0, 12.0):
        k = int(np.argmin(np.abs(t - hour)))
        r.line("output time (h)", hour, float(t[k]), 1e-6)
        e = eta[k].astype(np.float64).reshape(ny, nx)
        # Fitted over every row, the columns but the first and last.
        inner = slice(1, nx - 1)
        fit = np.polyfit(np.tile(xs[inner], ny), e[:, inner].ravel(), 1)[0]
        r.line("fitted slope at %g h" % hour, slope0, float(fit), 0.01 * slope0)
        h = (e - zb.reshape(ny, nx))[:, inner]
        face = (e[:, inner][:, 1:] - e[:, inner][:, :-1]) / dx
        hf = 0.5 * (h[:, 1:] + h[:, :-1])
        ratio = face / (kin / (G * hf) + barometric)
        worst = float(ratio.ravel()[np.argmax(np.abs(ratio.ravel() - 1.0))])
        r.line("worst inner face slope / own-depth value, %g h" % hour, 1.0, worst, 0.02)
    # Set-up, not set-down: the downwind end is higher.
    e = eta[-1].reshape(ny, nx)
    r.line("east end minus west end at 12 h (m)", slope0 * (xs[-1] - xs[0]), float(e[:, -1].mean() - e[:, 0].mean()),
           0.02 * slope0 * (xs[-1] - xs[0]))


def check_met_field(r, run, base):
    """The wind_setup basin forced by a met single file instead of a curve: 10 m/s along x on
    every met point and a pressure falling by 2 mb over 10 km. At rest the surface slope is
    0.0012 Cd(10) W^2 / (g h) - (dp/dx) / (rho g) = 3.950e-6 + 1.989e-6 = 5.939e-6 (rho 1025).

    Tolerances: those of wind_setup (1 % for the fit, 2 % per face), argued there; the ramp now
    squares into the stress, but it ends at 6 h, long before 10 h, and the seiche it leaves is
    no larger. The bilinear interpolation of a linear pressure is exact but for float rounding:
    the cells' pressures (about 1.0e5 Pa) carry about 0.01 Pa against 2 Pa between neighbours,
    0.5 % of the pressure term, a third of the slope, so under 0.2 % of a face's slope; the fit
    averages it away. The faults looked for are far larger: the pressure left in millibars (a
    hundredth of its term), the gradient not divided by rho (a thousand times), its sign (the
    pressure term subtracted), the stress from the unramped or unsquared wind (at rest no
    difference, but a wrong drag law or density ratio shows)."""
    W = 10.0
    cd = (0.4 / (14.56 - 2.0 * math.log(W))) ** 2
    kin = 0.0012 * cd * W * W
    r.line("kinematic stress (m^2/s^2)", 1.9375e-4, kin, 1e-7)
    dpdx = -200.0 / 10000.0  # Pa/m
    barometric = -dpdx / (1025.0 * G)
    r.line("surface slope, wind and pressure", 5.939e-6, kin / (G * 5.0) + barometric, 1e-9)
    setup_slopes(r, run, base, kin, barometric)
    # What the cells received at 12 h: the pressure (written in millibars) with its gradient, and
    # the stress along x (float rounding of the drag law and of the interpolation, some 1e-6).
    _, _, x, _ = read_tel(os.path.join(run, base + ".tel"))
    wind = os.path.join(run, base + "_wind.h5")
    _, p = dataset(wind, "Atm_Pressure")
    slope = np.polyfit(x, p[-1].astype(np.float64), 1)[0]
    r.line("pressure gradient at 12 h (mb/m)", dpdx / 100.0, float(slope), 1e-3 * abs(dpdx / 100.0))
    r.line("pressure at x = 0, 12 h (mb)", 1013.0, float(np.polyval(np.polyfit(x, p[-1], 1), 0.0)), 1e-3)
    _, tau = dataset(wind, "Wind_Stress")
    tx = tau[-1].reshape(-1, 2)[:, 0] if tau[-1].ndim == 1 else tau[-1][:, 0]
    r.line("largest stress error at 12 h (m^2/s^2)", 0.0, float(np.max(np.abs(tx - kin))), 1e-5 * kin)


def check_met_row(r, run, base):
    """A pressure falling northwards by 2 mb per km over a closed basin 40 m x 400 m, on a met
    grid of 1000 m whose row at y = 200 m crosses it. A cell centre less than 2 % of the met
    spacing (20 m) south of the row also lies within the cell search's tolerance of the met cell
    north of it, which the search meets first; placed there by absolute triangle areas, the
    centres at y = 195 and 185 took the pressure of y = 205 and 215, their mirror images, and the
    gradient across those rows turned round.

    Checked at 1 h: every cell's pressure against the linear field at its centre, the step
    between the two rows south of the met row, and the water at rest, every inner face's slope
    along y against -(dp/dy) / (rho g) = 1.989e-5 (rho 1025).
    Tolerances. The pressure is interpolated bilinearly from float coordinates and values of
    about 1013 mb (spacing 6e-5 mb): 1e-3 mb is sixteen times that and a twentieth of the smallest
    mirror error (0.02 mb at y = 195). The level: the ramp ends at 0.25 h, eight periods of the
    basin's seiche (114 s) after it started, and the outputs at 0.25 to 1 h agree to a few tenths
    of a per cent on every face, so no seiche is left that matters. The faces of the end rows
    feel the closed wall, where the dummy cells take their cell's pressure and its gradient is
    one-sided (0.78 of the slope, as the end columns of wind_setup): the inner faces are checked,
    as there, to 2 % each and 1 % for the fit (the float pressures, 0.008 Pa against 2 Pa between
    neighbours, move a face by 0.4 %). The mirrored faces had -1, 0 and 4 times the slope."""
    nx, ny, d = 4, 40, 10.0
    _, zb, x, y = read_tel(os.path.join(run, base + ".tel"))
    t, p = dataset(os.path.join(run, base + "_wind.h5"), "Atm_Pressure")
    r.line("last output time (h)", 1.0, float(t[-1]), 1e-6)
    expect = 1013.0 - 2e-3 * y
    err = p[-1].astype(np.float64) - expect
    r.line("largest pressure error at 1 h (mb)", 0.0, float(err[np.argmax(np.abs(err))]), 1e-3)
    rows = p[-1].astype(np.float64).reshape(ny, nx).mean(axis=1)
    ys = y.reshape(ny, nx)[:, 0]
    j185 = int(np.argmin(np.abs(ys - 185.0)))
    r.line("pressure step from y 185 to 195 m (mb)", -0.02, float(rows[j185 + 1] - rows[j185]), 1e-3)
    slope0 = 2e-3 * 100.0 / (1025.0 * G)
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    e = eta[-1].astype(np.float64).reshape(ny, nx)[1:ny - 1, :]
    inner = ys[1:ny - 1]
    fit = np.polyfit(np.repeat(inner, nx), e.ravel(), 1)[0]
    r.line("fitted slope along y, inner rows, 1 h", slope0, float(fit), 0.01 * slope0)
    ratio = (e[1:, :] - e[:-1, :]) / d / slope0
    worst = float(ratio.ravel()[np.argmax(np.abs(ratio.ravel() - 1.0))])
    r.line("worst inner face slope / barometric slope, 1 h", 1.0, worst, 0.02)


def read_xys(path):
    with open(path) as f:
        f.readline()
        a = np.array([[float(v) for v in line.split()[:2]] for line in f if line.strip()])
    return a[:, 0], a[:, 1]


def check_met_stations(r, run, base):
    """Wind of two met stations spread over the cells: at each output time, the stations' speed
    and direction turned into grid-axis components (u = W sin(dir + 180), v = W cos(dir + 180) on
    an unrotated grid), interpolated linearly in time, ramped (0.5 - 0.5 cos(pi t / 0.5 h)) and
    weighted by d^-p over the sum at the cell centre (grid origin plus the .tel centre), with the
    stations' UTM positions that make_case wrote from the same conversion the program uses. The
    run's summary must report those positions too.

    Tolerances. Every value the program forms is single precision: series, components (its
    degree-to-radian factor is 0.017453292), distances, weights (formed in double, stored as
    float), the weighted sum and the time of the step (1e-7 h). Together they stay below 1e-6 of
    the wind; 1e-4 of the wind's speed leaves room and is still a thousand times smaller than
    what the faults looked for give (a power ignored, a station left at its latitude and
    longitude or converted on another datum, direction from/towards swapped, components
    exchanged, the ramp squared or left out). Positions are compared to 1 mm, the summary's
    three decimals."""
    x0, y0 = 500000.0, 3300000.0
    _, _, xl, yl = read_tel(os.path.join(run, base + ".tel"))
    xg = (np.float32(x0) + xl.astype(np.float32)).astype(np.float64)
    yg = (np.float32(y0) + yl.astype(np.float32)).astype(np.float64)
    stations = []
    with open(os.path.join(run, "stations.txt")) as f:
        for line in f:
            name, x, y, p = line.split()
            ts, spd = read_xys(os.path.join(run, name + "_speed.xys"))
            _, drc = read_xys(os.path.join(run, name + "_dir.xys"))
            theta = (drc + 180.0) * 0.017453292
            stations.append((name, float(x), float(y), float(p), ts, spd * np.sin(theta), spd * np.cos(theta)))
    # The positions the run reports, in station order.
    with open(os.path.join(run, "console.txt")) as f:
        reported = [[float(v) for v in line.split()[1:3]] for line in f if line.startswith("    Coordinates:")]
    r.line("stations reported", len(stations), len(reported), 0)
    for (name, x, y, *_), (rx, ry) in zip(stations, reported):
        r.line("station %s x (m)" % name, x, rx, 1e-3)
        r.line("station %s y (m)" % name, y, ry, 1e-3)
    t, vel = dataset(os.path.join(run, base + "_wind.h5"), "Wind_Velocity")
    cells = (0, 314, len(xg) - 1)
    for hour in (0.25, 1.0, 2.0, 3.0):
        k = int(np.argmin(np.abs(t - hour)))
        r.line("output time (h)", hour, float(t[k]), 1e-6)
        ramp = 0.5 - 0.5 * math.cos(math.pi * min(hour, 0.5) / 0.5)
        for c in cells:
            wsum, u, v = 0.0, 0.0, 0.0
            for _, x, y, p, ts, us, vs in stations:
                w = math.hypot(x - xg[c], y - yg[c]) ** -p
                wsum += w
                u += w * ramp * float(np.interp(hour, ts, us))
                v += w * ramp * float(np.interp(hour, ts, vs))
            u, v = u / wsum, v / wsum
            got = vel[k][c].astype(np.float64)
            err = math.hypot(got[0] - u, got[1] - v) / math.hypot(u, v)
            r.line("cell %d wind at %g h, |got - IDW| / |IDW|" % (c + 1, hour), 0.0, err, 1e-4)


def check_fill(r, run, base):
    """A closed basin filled by one flux boundary gains the sum of r(t_n) Q dt over its steps."""
    Q, dt, dur = 100.0, 60.0, 1.0
    area, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    vol = np.array([np.sum(area * (e - zb)) for e in eta])
    worst = 0.0
    for k in range(1, len(t)):
        n = int(round(t[k] * 3600.0 / dt))
        gained = sum(ramp(j * dt / 3600.0, dur, dt / 3600.0) * Q * dt for j in range(1, n + 1))
        worst = max(worst, abs((vol[k] - vol[0]) / gained - 1.0))
    n = int(round(t[-1] * 3600.0 / dt))
    gained = sum(ramp(j * dt / 3600.0, dur, dt / 3600.0) * Q * dt for j in range(1, n + 1))
    r.line("volume gained after 3 h (m^3)", gained, float(vol[-1] - vol[0]), 1e-4 * gained)
    # Single-precision levels of a 2 m deep basin hold the volume to about 1e-6.
    r.line("worst output, gained / sum - 1", 0.0, worst, 1e-4)
    r.line("mean rise vs continuum 0.9 m (m)", 0.9, float((vol[-1] - vol[0]) / np.sum(area)), 0.005)


def check_beach(r, run, base):
    """Cells dry and wet again on the beach while the basin fills and empties through its flux
    boundary. At every step the water in the basin (wet cells and the water dry cells hold, see
    Water) must have changed by exactly the discharge that entered: 1e-6 of the volume, the
    single-precision limit of the levels the pressure-correction solve converges to. The written
    levels alone leave out the water of dry cells and of wet cells no deeper than hdry: they
    follow the discharge only to the drying depth over the area of the cells that wetted."""
    hdry, dt, q0, period = 0.05, 60.0, 80.0, 4.0
    area, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, p = dataset(os.path.join(run, base + "_wse.h5"), "Pressure")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    ts = np.arange(0.0, 8.0 + 1e-9, 1.0 / 12.0)
    qs = np.array([np.float32(q0 * math.sin(2 * math.pi * tt / period)) for tt in ts])
    inflow = np.cumsum([float(np.interp(t[n], ts, qs)) * dt if n > 0 else 0.0 for n in range(len(t))])
    w = Water(area, zb, p, eta, hdry)
    r.line("steps in which cells dried or wetted", 1, w.changed_steps, 0, ok=w.changed_steps >= 10)
    r.line("outputs whose wet cells differ from depths", 0, w.mismatched, 0)
    r.line("water - inflow, worst step (relative)", 0.0,
           float(np.max(np.abs(w.total - w.total[0] - inflow))) / w.total[0], 1e-6)
    wet = eta != NULL
    v = np.array([np.sum(area[m] * (e[m] - zb[m])) for e, m in zip(eta, wet)])
    drift = float(np.max(np.abs(v - v[0] - inflow)))
    bound = w.wettings * hdry * float(area.max())
    r.line("wet cells' water - inflow (m^3), <= hdry A per wetting", 0.0, drift, bound)


def surf_setup(r, em, wet, h, H, fx, dx, tanb, own_tol):
    """The set-up along one cross-shore row of a steered plane beach (em the level, wet the wet
    cells, h the still-water depth, H the delivered wave height, fx the delivered cross-shore
    forcing, per cell):

    1. Where 0.5 <= h <= 1.8 m, the set-up slope (centred difference) against Bowen et al. (1968),
       d eta/dx = K tan(beta), K = 1 / (1 + 8 / (3 gamma^2)), gamma = Hm0 / (sqrt(2) (h + eta))
       from the heights delivered to the cells: 25 %, what the wave model's own forcing meets
       (the wave set-down case: no roller, no undertow in the forcing); the smoothing of the
       transfer keeps the forcing's sum and friction adds nothing at rest. Nearer the break point
       (1.8 to 2.6 m on this beach, 8 s waves of 0.93 m) the forcing is still growing towards
       Bowen's surf-zone value (0.7 of it at 2 m): there the flow is held to its own forcing
       instead (2).
    2. Where 0.5 <= h <= 2 m, the slope against the forcing, F_x / (g (h + eta)) at the cell:
       the flow's momentum balance at rest, own_tol.
    3. eta at the last wet cell against the sum of F_x / (g (h + eta)) dx from the boundary
       (trapezoid): the same balance integrated, 5 % + 1 mm, leaving only the discretisation of
       the wet edge and residual motion."""
    nx = len(em)
    depth = np.where(wet, h + em, 1.0)
    gamma = np.maximum(np.where(wet, H, 1.0), 1e-6) / (math.sqrt(2.0) * depth)
    bowen = tanb / (1.0 + 8.0 / (3.0 * gamma * gamma))
    own = np.where(wet, fx, 0.0) / (G * depth)
    inner = [i for i in range(1, nx - 1) if wet[i - 1] and wet[i + 1] and 0.5 - 1e-6 <= h[i] <= 2.0 + 1e-6]
    r.line("surf-zone cells (0.5 <= h <= 2 m)", 16, len(inner), 0, ok=len(inner) >= 15)
    worst_b, worst_f = 1.0, 1.0
    for i in inner:
        slope = (em[i + 1] - em[i - 1]) / (2.0 * dx)
        if h[i] <= 1.8 + 1e-6 and abs(slope / bowen[i] - 1.0) > abs(worst_b - 1.0):
            worst_b = slope / bowen[i]
        if abs(slope / own[i] - 1.0) > abs(worst_f - 1.0):
            worst_f = slope / own[i]
    r.line("worst slope / K tan(beta), 0.5-1.8 m", 1.0, worst_b, 0.25)
    r.line("worst slope / own forcing, 0.5-2 m", 1.0, worst_f, own_tol)
    last = int(np.nonzero(wet)[0][-1])
    integral = float(np.sum(0.5 * (own[1:last + 1] + own[:last])) * dx) + float(em[0])
    r.line("eta at the last wet cell (m) vs forcing sum", integral, float(em[last]), 0.05 * abs(integral) + 1e-3)
    r.line("set-up at the last wet cell (m), at least", 0.05, float(em[last]), 0, ok=em[last] > 0.05)


def wave_runs(r, run, loop):
    """The coupled start's wave run, then one at the first step past each steering time."""
    with open(os.path.join(run, "console.txt")) as f:
        console = f.read().splitlines()
    r.line("wave runs at the start", 1, console.count("*** Finished TAV-Wave Run ***"), 0)
    r.line("wave runs in the time loop", loop, console.count("*** Starting TAV-Wave run ***"), 0)
    return console


def check_steered_beach(r, run, base):
    """Wave set-up on a 1:50 beach in a steered run (the wave model run every hour, its forcing
    handed to the flow), from the last output (4 h: three hours after the ramp), along the middle
    row of 110 x 3 cells of 5 m: surf_setup, the slope against the forcing within 3 % (the
    centred difference against a forcing that varies over the two cells, residual currents of a
    few cm/s). The three rows agree within 1e-4 m: nothing varies alongshore. The flow strip
    covers 3 of the wave grid's 21 rows, so its set-up is not handed back to the wave model (its
    level would reach those rows only and bend the wave field itself: 0.6 % in height, 1.3e-4 m
    in the set-up); the currents and the bed are."""
    nx, ny, dx, tanb = 110, 3, 5.0, 0.02
    _, zb, x, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, hs = dataset(os.path.join(run, base + "_wave.h5"), "Wave_Height")
    _, rs = dataset(os.path.join(run, base + "_wave.h5"), "Wave_Rad_Str")
    r.line("last output time (h)", 4.0, float(t[-1]), 1e-6)
    wave_runs(r, run, 4)
    e = eta[-1].astype(np.float64).reshape(ny, nx)
    wet_rows = e != NULL
    j = ny // 2
    em, wet = e[j], wet_rows[j]
    h = -zb.reshape(ny, nx)[j]
    H = hs[-1].astype(np.float64).reshape(ny, nx)[j]
    fx = rs[-1][:, 0].astype(np.float64).reshape(ny, nx)[j]
    surf_setup(r, em, wet, h, H, fx, dx, tanb, 0.03)
    same = np.all(wet_rows == wet_rows[j])
    r.line("rows' wet cells alike", 1, int(same), 0)
    diff = float(np.max(np.abs(e[:, wet] - em[wet]))) if same else math.inf
    r.line("max |eta - middle row| (m)", 0.0, diff, 1e-4)


def check_coupled_beach(r, run, base):
    """A whole coupled run: 8 s waves of 0.93 m at 20 degrees offshore (the wave model run every
    hour on the bed of the moment) on a 1:50 beach, a flow strip of 110 x 12 cells of 5 m held at
    0 m offshore with cross-shore sides, sand of 0.25 mm moving from the start and the bed from
    1 h. From the last output (4 h), along the middle rows:

    1. The set-up of the middle row against Bowen et al. (1968) and against the delivered forcing
       (surf_setup); the forcing slope within 3 %, as on the steered strip: the centred
       difference against a forcing that varies over the two cells (1.5 % here). The strip's
       cross-shore sides let no current across the surf zone whose friction the level would also
       have to balance.
    2. The alongshore momentum of the surf zone: the bed stress's alongshore part summed across
       each middle row (the written mean bed stress in the current's direction, over rho 1025)
       against the sum of the delivered alongshore forcing F_y, 10 %. Without mixing across the
       row's ends the two sums balance in a steady, alongshore-uniform current (Longuet-Higgins
       1970); lateral mixing only moves momentum within the row, and the rest is the strip's
       non-uniformity near its sides.
    3. The current flows with the forcing: V > 0 wherever F_y > 1e-4 m^2/s^2, peaking inside the
       surf zone, and the middle rows carry the same current within 5 % of its peak.
    4. Sand: the total transport runs alongshore with the current (Q_y > 0 where V > 0.1 m/s);
       the bed stands still before 1 h (the 0.5 h output) and has moved by 4 h; the last step's
       and the cumulative sediment percent mass errors of the budget stay below 0.1 %."""
    nx, ny, dx, tanb, rho = 110, 12, 5.0, 0.02, 1025.0
    _, zb, x, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    _, hs = dataset(os.path.join(run, base + "_wave.h5"), "Wave_Height")
    _, rs = dataset(os.path.join(run, base + "_wave.h5"), "Wave_Rad_Str")
    _, tau = dataset(os.path.join(run, base + "_rough.h5"), "Bed_Shear_Stress_Mean")
    _, qt = dataset(os.path.join(run, base + "_sed.h5"), "Total_Sediment_Transport")
    tm, change = dataset(os.path.join(run, base + "_morph.h5"), "Morphology_Change")
    r.line("last output time (h)", 4.0, float(t[-1]), 1e-6)
    console = wave_runs(r, run, 4)
    e = eta[-1].astype(np.float64).reshape(ny, nx)
    wet = e != NULL
    h = -zb.reshape(ny, nx)
    j = ny // 2
    H = hs[-1].astype(np.float64).reshape(ny, nx)
    fx = rs[-1][:, 0].astype(np.float64).reshape(ny, nx)
    fy = np.where(wet, rs[-1][:, 1].astype(np.float64).reshape(ny, nx), 0.0)
    surf_setup(r, e[j], wet[j], h[j], H[j], fx[j], dx, tanb, 0.03)

    u = np.where(wet, vel[-1][:, 0].astype(np.float64).reshape(ny, nx), 0.0)
    v = np.where(wet, vel[-1][:, 1].astype(np.float64).reshape(ny, nx), 0.0)
    speed = np.maximum(np.hypot(u, v), 1e-12)
    tauy = np.where(wet, tau[-1].astype(np.float64).reshape(ny, nx), 0.0) * v / speed / rho
    middle = range(ny // 4, ny - ny // 4)
    worst = 1.0
    for k in middle:
        ratio = float(np.sum(tauy[k]) / np.sum(fy[k]))
        worst = ratio if abs(ratio - 1.0) > abs(worst - 1.0) else worst
    r.line("worst sum tau_y / (rho sum F_y), middle rows", 1.0, worst, 0.10)
    forced = fy[j] > 1e-4
    r.line("forced cells of the middle row, at least 15", 15, int(forced.sum()), 0, ok=forced.sum() >= 15)
    r.line("smallest V where forced (m/s), above 0", 0.0, float(v[j][forced].min()), 0,
           ok=float(v[j][forced].min()) > 0.0)
    vmax = float(v[j].max())
    r.line("peak V inside the surf zone (m/s)", vmax, float(v[j][forced].max()), 1e-12)
    spread = max(float(np.max(np.abs(v[k] - v[j]))) for k in middle) / vmax
    r.line("middle rows' V against the middle row / peak", 0.0, spread, 0.05)

    qy = qt[-1][:, 1].astype(np.float64).reshape(ny, nx)
    moving = np.zeros_like(wet)
    for k in middle:
        moving[k] = wet[k] & (v[k] > 0.1)
    r.line("cells of the middle rows with V > 0.1 m/s", 1, int(moving.sum()), 0, ok=moving.sum() > 0)
    r.line("smallest Q_y there (m^2/s), above 0", 0.0, float(qy[moving].min()), 0, ok=float(qy[moving].min()) > 0.0)
    half = int(np.argmin(np.abs(tm - 0.5)))
    r.line("bed change at 0.5 h, largest |dz| (m)", 0.0, float(np.max(np.abs(change[half]))), 0)
    moved = float(np.max(np.abs(np.where(change[-1] != NULL, change[-1], 0.0))))
    r.line("bed change at 4 h, largest |dz| (m), above 1e-4", 1e-4, moved, 0, ok=moved > 1e-4)
    errors = {}
    for line in console:
        for key in ("Current", "Cumulative"):
            if line.startswith(" " + key + " Sediment Percent Mass Error:"):
                errors[key] = float(line.split()[-1])
    for key in ("Current", "Cumulative"):
        r.line("last %s sediment mass error (%%)" % key.lower(), 0.0, errors.get(key, math.inf), 0.1)
    # The shipped example holds the inputs written here.
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "coupled_beach")
    same = True
    for name in (base + ".tel", "sea.bid", "south.bid", "north.bid", "waves.dep", "waves.opt", "waves.sim",
                 "waves.spc"):
        with open(os.path.join(run, name)) as a, open(os.path.join(shipped, name)) as b:
            same &= a.read() == b.read()
    r.line("example inputs as generated", 1, int(same), 0)


def steps_at(r, run, hours, dt):
    """Every step of the run at the control file's step dt (s), none halved: as many steps as the
    run's hours need."""
    with open(os.path.join(run, "console.txt")) as f:
        steps = [float(m.group(1)) for m in re.finditer(r"ntime=\s*\d+\s+dt=\s*([0-9.]+)", f.read())]
    r.line("steps (count)", round(hours * 3600.0 / dt), len(steps), 0)
    r.line("largest |step - %g s| (s)" % dt, 0.0, max(abs(s - dt) for s in steps) if steps else math.inf, 0)


def offshore_sxy(hm0, period, depth, degrees):
    """Linear theory's alongshore radiation stress over the water density (m^3/s^2),
    g Hm0^2 / 16 n sin(theta) cos(theta), n from the dispersion relation."""
    w = 2.0 * math.pi / period
    k = w * w / G
    for _ in range(200):
        k = w * w / (G * math.tanh(k * depth))
    n = 0.5 * (1.0 + 2.0 * k * depth / math.sinh(2.0 * k * depth))
    t = math.radians(degrees)
    return G * hm0 * hm0 / 16.0 * n * math.sin(t) * math.cos(t)


def check_open_beach(r, run, base):
    """An open stretch of coast: 8 s waves of Hm0 1 m at 20 degrees offshore (6 m) on a 1:50
    beach, the wave model run every hour, a flow grid of 70 x 8 cells of 5 m held at 0 m offshore
    with cross-shore strings on its south and north rows. The coast is the same all along, so the
    open sides must give what an endless coast gives: the same current and level in every row,
    no net flow across the shore, and the whole alongshore thrust of the waves taken by the bed.
    From the last output (1 h, 45 min after the ramp):

    1. Every step at the control file's 10 s (the closed-sided beach's step), none halved.
    2. Away from the two end rows (the strings' own cells), at every cross-shore position wet in
       all of them, the spread of the longshore current V over the rows within 5 % of the middle
       row's peak. An endless coast has no spread at all; what is left is the residual of each
       step's outer iterations (about 1e-6 m/s) and the wet edge (0.3 % of the peak).
    3. The net cross-shore discharge through each line of the surf zone (F_y > 1e-4 m^2/s^2 on
       the middle row), u h summed over those rows, below 2 % of the longshore discharge through
       the middle row: with the shoreline dry, water can cross the surf zone only as much as the
       two sides let in and out unequally (0.01 % here).
    4. The alongshore thrust the bed takes, the bed stress's alongshore part summed across each
       of those rows (the written mean stress in the current's direction, over rho 1025), within
       12 % of the offshore Sxy of linear theory: in a steady current the same in every row the
       bed takes all the thrust the waves bring (Longuet-Higgins 1970), which is what the wave
       model delivers of Sxy (97.5 % here: the march's own loss) less what lateral mixing moves
       across the ends (nothing, the rows being alike). 97.3 % here."""
    nx, ny, dx, rho = 70, 8, 5.0, 1025.0
    _, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    _, rs = dataset(os.path.join(run, base + "_wave.h5"), "Wave_Rad_Str")
    _, tau = dataset(os.path.join(run, base + "_rough.h5"), "Bed_Shear_Stress_Mean")
    r.line("last output time (h)", 1.0, float(t[-1]), 1e-6)
    wave_runs(r, run, 1)
    steps_at(r, run, 1.0, 10.0)
    e = eta[-1].astype(np.float64).reshape(ny, nx)
    wet = e != NULL
    h = np.where(wet, e - zb.reshape(ny, nx), 0.0)
    u = np.where(wet, vel[-1][:, 0].astype(np.float64).reshape(ny, nx), 0.0)
    v = np.where(wet, vel[-1][:, 1].astype(np.float64).reshape(ny, nx), 0.0)
    fy = np.where(wet, rs[-1][:, 1].astype(np.float64).reshape(ny, nx), 0.0)
    inner = slice(1, ny - 1)
    j = ny // 2
    forced = fy[j] > 1e-4
    r.line("forced cells of the middle row, at least 15", 15, int(forced.sum()), 0, ok=forced.sum() >= 15)
    r.line("smallest V where forced (m/s), above 0", 0.0, float(v[j][forced].min()), 0,
           ok=float(v[j][forced].min()) > 0.0)
    vmax = float(v[j].max())
    cols = wet[inner].all(axis=0)
    spread = float(np.max(v[inner][:, cols].max(axis=0) - v[inner][:, cols].min(axis=0))) / vmax
    r.line("V spread over the inner rows / peak", 0.0, spread, 0.05)
    qx = np.abs(np.sum(u[inner] * h[inner], axis=0) * dx)[forced]
    ql = float(np.sum(v[j] * h[j]) * dx)
    r.line("net cross-shore / longshore discharge", 0.0, float(qx.max()) / ql, 0.02)
    sxy = offshore_sxy(1.0, 8.0, 6.0, 20.0)
    speed = np.maximum(np.hypot(u, v), 1e-12)
    tauy = np.where(wet, tau[-1].astype(np.float64).reshape(ny, nx), 0.0) * v / speed / rho
    thrust = np.sum(tauy[inner], axis=1) * dx / sxy
    worst = float(thrust[np.argmax(np.abs(thrust - 1.0))])
    r.line("worst row's sum tau_y dx / (rho Sxy)", 1.0, worst, 0.12)


def check_open_beach_fine(r, run, base, ref):
    """The open coast in 2 m cells (175 x 10) under waves at normal incidence, against the same
    beach with closed sides (the reference run), which by symmetry is what an endless coast
    gives. At both outputs (0.25 h, the end of the ramp, and 0.5 h):

    1. Every step of both runs at the control file's 10 s, none halved.
    2. No current along the shore: |V| below 1 mm/s in every wet cell of both runs.
    3. The open run's level and cross-shore current those of the closed one in every wet cell
       (the wet cells alike): 2e-5 m against a set-up of 9 cm, and 0.5 mm/s. Both runs end their
       steps' outer iterations at residuals of about 1e-6 m/s and agree to a few micrometres
       (4e-6 m, 7e-5 m/s here); a side that drove a current of 1 mm/s would break both."""
    nx, ny = 175, 10
    ref_dir, ref_base = os.path.dirname(ref), os.path.basename(ref)
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    tr, eref = dataset(os.path.join(ref_dir, ref_base + "_wse.h5"), "Water_Elevation")
    _, vref = dataset(os.path.join(ref_dir, ref_base + "_vel.h5"), "Current_Velocity")
    r.line("last output time (h)", 0.5, float(t[-1]), 1e-6)
    r.line("reference's output times", 1, int(np.array_equal(t, tr)), 0)
    wave_runs(r, run, 1)
    steps_at(r, run, 0.5, 10.0)
    steps_at(r, ref_dir, 0.5, 10.0)
    for k in (1, 2):
        wet, wref = eta[k] != NULL, eref[k] != NULL
        r.line("wet cells as the closed beach's at %.2f h" % t[k], 1, int(np.array_equal(wet, wref)), 0)
        for name, vv, w in (("open", vel[k], wet), ("closed", vref[k], wref)):
            r.line("largest |V| of the %s beach at %.2f h (m/s)" % (name, t[k]), 0.0,
                   float(np.max(np.abs(vv[w][:, 1]))), 1e-3)
        both = wet & wref
        r.line("largest |eta - closed| at %.2f h (m)" % t[k], 0.0,
               float(np.max(np.abs(eta[k][both].astype(np.float64) - eref[k][both]))), 2e-5)
        r.line("largest |u - closed| at %.2f h (m/s)" % t[k], 0.0,
               float(np.max(np.abs(vel[k][both][:, 0].astype(np.float64) - vref[k][both][:, 0]))), 5e-4)


def check_islet_beach(r, run, base):
    """The open coast of open_beach (70 x 8 cells of 5 m, waves at 20 degrees) with three cells of
    the row next to a cross-shore string, 2 m deep seaward of the breakers, raised to +1 m (a dry
    islet) or left out of the grid (a groyne). A string cell with such a cell on its inland side
    cannot pass the coast's current on: what its face let in could leave only sideways. At the
    last output (0.5 h, 15 min after the ramp), for each string cell beside the islet:

    1. Its current along the shore below a tenth of the interior's largest speed (rows 2 to 7):
       its own alongshore velocity is the mean of its faces' across the shore, one of them
       closed (0 here).
    2. Its speed no more than the interior's largest.
    3. Its level within 2 cm of the middle row's in the same column: the current piles up before
       the islet and falls off in its lee by about its velocity head, V^2 / 2g = 9 mm at the
       0.42 m/s the beach carries without the islet (1.1 cm from the middle row in the lee of the
       north islet here, next to nothing at the south one).
    Every step at 10 s, none halved. A string face that took over the cell's own velocity as its
    current let that cell drive itself on: 1.2 to 3 m/s along the whole shore within 15 min,
    the string cell 0.4 m above the interior (south) or 1 m below the sea (north); beside the
    groyne the string passed 0.4 m/s through the cells and out into the land behind them."""
    nx, ny = 70, 8
    # The three cases share the control file: each is named by its test's directory.
    r.case = os.path.basename(os.path.dirname(os.path.normpath(run)))
    _, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    r.line("last output time (h)", 0.5, float(t[-1]), 1e-6)
    steps_at(r, run, 0.5, 10.0)
    # The islet: the cells above the datum seaward of the shoreline (x < 300 m), or inactive.
    bed = zb.reshape(ny, nx)
    islet = (bed > 0.5) & (np.arange(nx) < 60)
    rows = sorted(set(np.nonzero(islet)[0]))
    r.line("rows of the islet", 1, len(rows), 0)
    row = rows[0]
    string = 0 if row == 1 else ny - 1
    r.line("islet beside a string (row)", string + 1 + (1 if string == 0 else -1), row + 1, 0)
    cols = np.nonzero(islet[row])[0]
    e = eta[-1].astype(np.float64).reshape(ny, nx)
    u = vel[-1][:, 0].astype(np.float64).reshape(ny, nx)
    v = vel[-1][:, 1].astype(np.float64).reshape(ny, nx)
    r.line("islet cells written dry", len(cols), int(np.sum(e[row, cols] == NULL)), 0)
    wet = e != NULL
    inner = np.zeros_like(wet)
    inner[1:ny - 1] = wet[1:ny - 1]
    peak = float(np.max(np.hypot(u, v)[inner]))
    r.line("interior's largest speed (m/s), above 0", 0.0, peak, 0, ok=peak > 0.0)
    mid = ny // 2
    for c in cols:
        where = "string cell %d" % (string * nx + c + 1)
        r.line(where + ": wet", 1, int(wet[string, c]), 0)
        r.line(where + ": |V| / interior peak", 0.0, abs(v[string, c]) / peak, 0.1)
        r.line(where + ": speed / interior peak", 0.0, float(np.hypot(u[string, c], v[string, c])) / peak, 1.0)
        r.line(where + ": eta - middle row's (m)", 0.0, e[string, c] - e[mid, c], 0.02)


def check_longshore(r, run, base):
    """A longshore current on wave datasets (run mode 4): a 1:50 beach, 34 x 48 cells of 5 m,
    level 0 at both alongshore ends, the alongshore forcing of breaking waves read from the grid
    file, no wave height, a drag coefficient of 0.01 and next to no eddy viscosity. Uniform
    alongshore, the current needs no pressure gradient and carries no advection: at rest after
    the ramp, each cell's bed stress balances its own forcing, c_d V^2 = F_y.

    Every wet cell of the middle third of the beach's length with F_y > 0: c_d V^2 / F_y within
    1 % (the eddy viscosity of 1e-4 m^2/s moves momentum across the shear of the breaker line,
    where V falls from 1.1 m/s to 0 within a cell: 0.1 % there, next to nothing elsewhere; the
    ends' boundaries are a third of the length away). Seaward of the breaker line there is no
    forcing and, beyond the cell next to it, no current; across the shore none either (both
    within 1 % of the largest V)."""
    nx, ny, cd = 34, 48, 0.01
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    with h5py.File(os.path.join(run, base + "_grid.h5"), "r") as f:
        force = np.array(f["Datasets/Wave_Rad_Str/Values"][0])
    r.line("last output time (h)", 1.5, float(t[-1]), 1e-6)
    wet = (eta[-1] != NULL).reshape(ny, nx)
    u = vel[-1][:, 0].astype(np.float64).reshape(ny, nx)
    v = vel[-1][:, 1].astype(np.float64).reshape(ny, nx)
    fy = force[:, 1].astype(np.float64).reshape(ny, nx)
    middle = slice(ny // 3, ny - ny // 3)
    sel = wet[middle] & (fy[middle] > 0.0)
    cells = int(sel.sum())
    # 16 rows of 20 forced cells (depths 0.1 to 2 m).
    r.line("forced wet cells checked", 320, cells, 0)
    ratio = cd * v[middle][sel] ** 2 / fy[middle][sel]
    worst = float(ratio[np.argmax(np.abs(ratio - 1.0))])
    r.line("worst c_d V^2 / F_y, middle third", 1.0, worst, 0.01)
    r.line("current along the forcing (smallest V, m/s)", 0.0, float(v[middle][sel].min()), 0,
           ok=float(v[middle][sel].min()) > 0.0)
    vmax = float(np.max(np.abs(v[middle][sel])))
    # The cell next to the breaker line takes the mixing's share (1.5 % of V): the ones beyond it.
    unforced = fy == 0.0
    calm = wet[middle] & unforced[middle] & np.roll(unforced, -1, axis=1)[middle]
    r.line("current seaward of the breaker line / largest V", 0.0, float(np.max(np.abs(v[middle][calm]))) / vmax,
           0.01)
    r.line("cross-shore current / largest V", 0.0, float(np.max(np.abs(u[middle][wet[middle]]))) / vmax, 0.01)
    # The shipped example holds the inputs written here.
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "longshore_forcing")
    same = True
    for name in (base + ".tel", "north.bid", "south.bid"):
        with open(os.path.join(run, name)) as a, open(os.path.join(shipped, name)) as b:
            same &= a.read() == b.read()
    with h5py.File(os.path.join(shipped, base + "_grid.h5"), "r") as f:
        for name in ("Wave_Height", "Wave_Period", "Wave_Rad_Str"):
            with h5py.File(os.path.join(run, base + "_grid.h5"), "r") as g:
                same &= np.array_equal(np.array(f["Datasets/" + name + "/Values"]),
                                       np.array(g["Datasets/" + name + "/Values"]))
    r.line("example inputs as generated", 1, int(same), 0)


G_WAVE = 9.806  # the wave model's gravity


def wave_output(run, name):
    """Times and values of a dataset of the wave model's OLVA file (waves_out.h5) of a steered run."""
    with h5py.File(os.path.join(run, "waves_out.h5"), "r") as f:
        g = f["Dataset/" + name]
        return np.array(g["Times"][:]), np.array(g["Values"][:])


def check_steered_calm(r, run, base):
    """A steered beach whose sea goes calm and comes back: hourly records of Hm0 1 m, 0.01 m,
    nothing and 1 m (8 s, 20 degrees) on the 1:50 beach, with the surface roller and the wave mass
    flux, a flow strip of 110 x 3 cells. The two calm records lie below the wave model's smallest
    height (0.05 m on a grid deeper than 3 m): those runs march no waves. The run ends with status 0
    and no step halved (the test's own conditions), and:

    1. No value of any dataset of any OLVA file the run wrote (the flow's and the wave model's,
       the roller's included) is not a number.
    2. While calm (outputs from 1 h to 2 h, between the wave times of the two calm runs) the
       delivered forcing and height are zero on every wet cell, exactly: the waves' forcing is the
       radiation stress times the breaking indicator, and with no breaking, no roller (no source)
       and no waves for the mass flux, each part is 0.
    3. The wave model's own datasets of the calm runs: radiation stress, breaking, roller energy
       and stress and the dissipation zero everywhere, exactly; the height its floor, 0.01 m.
    4. The waves force the flow before and after: the largest |F| at 0.25 h and 3 h above 1e-3
       m^2/s^2 (1.1e-2 and 1.5e-2 in the run).
    5. The waves come back as they went: the record of 3 h is that of 0 h, on the same bed and
       level; its heights within 1 % of the first run's, whose waves saw no current. The flow's
       current left by the calm hour (a few cm/s) moves them by 0.02 %."""
    nx, ny = 110, 3
    wave_runs(r, run, 3)
    nans = 0
    for path in sorted(glob.glob(os.path.join(run, "*.h5"))):
        with h5py.File(path, "r") as f:
            names = []
            f.visit(lambda n: names.append(n) if isinstance(f[n], h5py.Dataset) and f[n].dtype.kind == "f" else None)
            nans += sum(int(np.count_nonzero(np.isnan(np.asarray(f[n][()], dtype=float)))) for n in names)
    r.line("values that are not numbers, every OLVA file", 0, nans, 0, ok=nans == 0)

    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    tw, rs = dataset(os.path.join(run, base + "_wave.h5"), "Wave_Rad_Str")
    _, hs = dataset(os.path.join(run, base + "_wave.h5"), "Wave_Height")
    r.line("output times (0 to 3 h every 0.25 h)", 13, len(tw), 0)
    worst_f, worst_h = 0.0, 0.0
    for k, tk in enumerate(tw):
        wet = eta[k] != NULL
        f = float(np.max(np.abs(rs[k][wet])))
        if 1.0 - 1e-6 <= tk <= 2.0 + 1e-6:
            worst_f = max(worst_f, f)
            worst_h = max(worst_h, float(np.max(np.abs(hs[k][wet]))))
        elif abs(tk - 0.25) < 1e-6 or abs(tk - 3.0) < 1e-6:
            r.line("largest |F| at %.2f h (m^2/s^2), above 1e-3" % tk, 1e-3, f, 0, ok=f > 1e-3)
    r.line("largest |F| while calm, wet cells (m^2/s^2)", 0.0, worst_f, 0, ok=worst_f == 0.0)
    r.line("largest wave height while calm, wet cells (m)", 0.0, worst_h, 0, ok=worst_h == 0.0)

    tr, _ = wave_output(run, "Height")
    r.line("wave model output times (h)", 4, len(tr), 0)
    calm = [k for k, tk in enumerate(tr) if abs(tk - 1.0) < 1e-6 or abs(tk - 2.0) < 1e-6]
    r.line("calm wave runs", 2, len(calm), 0)
    for name in ("RadStress", "Breaking_Dissipation", "Roller_Energy", "Roller_Stress", "Dissipation"):
        _, v = wave_output(run, name)
        worst = max(float(np.max(np.abs(v[k]))) for k in calm)
        r.line("wave model's %s while calm, largest |.|" % name, 0.0, worst, 0, ok=worst == 0.0)
    _, H = wave_output(run, "Height")
    floor = max(float(np.max(np.abs(H[k] - 0.01))) for k in calm)
    r.line("wave model's Height while calm, largest |H - 0.01| (m)", 0.0, floor, 1e-7)
    back = H[-1].astype(np.float64)
    first = H[0].astype(np.float64)
    live = first > 0.05
    change = float(np.max(np.abs(back[live] / first[live] - 1.0)))
    r.line("heights at 3 h against 0 h, largest relative change", 0.0, change, 0.01)


def check_steered_current(r, run, base):
    """Waves on a longshore current, steered: 8 s waves at 20 degrees offshore on a 1:50 beach from
    10 m (the wave grid of 110 x 21 points of 5 m is the flow grid's cells), which carries a
    longshore current in uniform flow, V = h^(2/3) sqrt(S) / n (0.80 m/s at 10 m, 0.34 m/s at
    2.8 m), with the waves' alongshore part. The coupled start's wave run sees no current, the
    run at the first step the flow's: the wave model's datasets hold both, and the currents the
    waves saw.

    Linear wave-current theory on straight parallel contours (Bretherton and Garrett 1968; Jonsson
    1990): neither the medium nor the current varies in time or along y, so along the middle row
    the absolute frequency omega and the alongshore wave number ky are conserved; at each column
    the wave number solves (omega - kx U - ky V)^2 = g k tanh(kh), the direction is atan2(ky, kx),
    and the wave action flux E (cg cos(theta) + U) / sigma is conserved, so that H / H1 =
    sqrt(A1 / A). Both runs enter at column 1 with the same spectrum in the bin of 20 degrees:
    ky = k1 sin(20 deg), with k1 the wave number there on (or without) its current. Compared is
    the change the current makes, from column 2 to the last column before breaking in either run:
    (H_c / H_c1) / (H_n / H_n1) - 1 against the theory's ratio - 1 (here up to +1.7 %), and
    (theta_c - theta_c1) - (theta_n - theta_n1) against theta_c - theta_n (down to -0.27 deg).

    What the march does alike in both runs (its explicit wave number, within 0.8 %, the
    upwinding of the turning between bins) cancels in the change to first order. What remains:
    the explicit relation's own response to the Doppler shift, whose height change here is 1 to
    6 % off the exact one (its wave number's, 2 %); and the turning, upwinded between bins of 5
    degrees, which turns the mean direction 10 to 17 % further than the theory (5 to 7 % with bins
    of 2.5 degrees: first order in the bin width). Both within the 20 % of the theoretical change
    that the model is held to; before the march took the current, the change was nil.

    The currents the waves saw: none in the first run; in the second, the flow's uniform current
    (at column 1, V within 1e-3 m/s of Manning's 0.8007 m/s, no cross-shore part, the rows alike
    within 1e-3 m/s), so the alongshore-uniform theory applies."""
    ni, nj, omega, theta1 = 110, 21, 2.0 * math.pi * 0.125, math.radians(20.0)
    with open(os.path.join(run, "waves.dep")) as f:
        f.readline()
        depth = np.array(f.read().split(), dtype=float).reshape(nj, ni)[::-1]
    times, H = wave_output(run, "Height")
    _, D = wave_output(run, "Direction")
    _, C = wave_output(run, "Currents")
    _, B = wave_output(run, "Breaking_Dissipation")
    _, L = wave_output(run, "Water_Level")
    r.line("wave runs in the output", 2, len(times), 0)
    r.line("largest current of the first run (m/s)", 0.0, float(np.max(np.abs(C[0]))), 0)
    cur = C[1].astype(np.float64).reshape(nj, ni, 2)
    vman = 10.0 ** (2.0 / 3.0) * math.sqrt(1.86e-5) / 0.025
    r.line("V at column 1 (m/s)", vman, float(cur[nj // 2, 0, 1]), 1e-3)
    r.line("largest cross-shore current (m/s)", 0.0, float(np.max(np.abs(cur[:, :, 0]))), 1e-3)
    r.line("largest V across the rows minus the middle row's", 0.0,
           float(np.max(np.abs(cur[:, :, 1] - cur[nj // 2, :, 1]))), 1e-3)

    j = nj // 2
    h = depth[j] + L[1].astype(np.float64).reshape(nj, ni)[j]
    U, V = cur[j, :, 0], cur[j, :, 1]
    Hn, Hc = (H[k].astype(np.float64).reshape(nj, ni)[j] for k in (0, 1))
    Dn, Dc = (D[k].astype(np.float64).reshape(nj, ni)[j] for k in (0, 1))
    last = min(int(np.argmax(B[k].reshape(nj, ni)[j] != 0.0)) for k in (0, 1))

    def k_of(s, d):
        k = s * s / G_WAVE / math.sqrt(math.tanh(s * s * d / G_WAVE))
        for _ in range(50):
            t = math.tanh(k * d)
            k -= (G_WAVE * k * t - s * s) / (G_WAVE * t + G_WAVE * k * d / math.cosh(k * d) ** 2)
        return k

    def waves(ky, u, v, d, kx0=None):
        """sigma, k and direction of the wave of frequency omega and alongshore wave number ky on
        the current (u, v) in depth d; with kx0 None, of the direction theta1 instead."""
        k = k_of(omega, d)
        for _ in range(200):
            if ky is None:
                s = omega - k * (u * math.cos(theta1) + v * math.sin(theta1))
            else:
                s = omega - math.sqrt(max(k * k - ky * ky, 0.0)) * u - ky * v
            k_new = k_of(s, d)
            if abs(k_new - k) < 1e-13 * k:
                break
            k = k_new
        th = theta1 if ky is None else math.atan2(ky, math.sqrt(max(k * k - ky * ky, 0.0)))
        return s, k, th

    def action_speed(s, k, th, u, d):
        cg = (0.5 + k * d / math.sinh(2.0 * k * d)) * s / k
        return (cg * math.cos(th) + u) / s

    s1c, k1c, _ = waves(None, U[0], V[0], h[0])
    s1n, k1n, _ = waves(None, 0.0, 0.0, h[0])
    a1c, a1n = action_speed(s1c, k1c, theta1, U[0], h[0]), action_speed(s1n, k1n, theta1, 0.0, h[0])
    worst_h = worst_d = 0.0
    for i in range(1, last):
        sc, kc, thc = waves(k1c * math.sin(theta1), U[i], V[i], h[i])
        sn, kn, thn = waves(k1n * math.sin(theta1), 0.0, 0.0, h[i])
        theory_h = math.sqrt((a1c / action_speed(sc, kc, thc, U[i], h[i])) /
                             (a1n / action_speed(sn, kn, thn, 0.0, h[i]))) - 1.0
        model_h = (Hc[i] / Hc[0]) / (Hn[i] / Hn[0]) - 1.0
        theory_d = math.degrees(thc - thn)
        model_d = (Dc[i] - Dc[0]) - (Dn[i] - Dn[0])
        worst_h = max(worst_h, abs(model_h / theory_h - 1.0))
        worst_d = max(worst_d, abs(model_d / theory_d - 1.0))
        if i == last - 1:
            r.line("height change at %.2f m (%%), theory" % h[i], 100.0 * theory_h, 100.0 * model_h,
                   0.2 * abs(100.0 * theory_h))
            r.line("direction change at %.2f m (deg), theory" % h[i], theory_d, model_d, 0.2 * abs(theory_d))
    r.line("columns compared (down to the breaker line)", 70, last - 1, 0, ok=last - 1 >= 60)
    r.line("worst height change against theory, relative", 0.0, worst_h, 0.2)
    r.line("worst direction change against theory, relative", 0.0, worst_d, 0.2)


def read_2dm(path):
    """Node coordinates and bed (positive up) by node ID, and the elements' node lists."""
    nodes, elements = {}, []
    with open(path) as f:
        for line in f:
            w = line.split()
            if w and w[0] == "ND":
                nodes[int(w[1])] = (float(w[2]), float(w[3]), -float(w[4]))
            elif w and w[0] in ("E3T", "E4Q"):
                elements.append([int(v) for v in w[2:-1]])
    return nodes, elements


def mesh_angles(nodes, elements):
    """The smallest and largest interior angle of the mesh (degrees)."""
    lo, hi = 180.0, 0.0
    for e in elements:
        for k in range(len(e)):
            p, q, s = nodes[e[k - 1]], nodes[e[k]], nodes[e[(k + 1) % len(e)]]
            ux, uy, vx, vy = p[0] - q[0], p[1] - q[1], s[0] - q[0], s[1] - q[1]
            a = math.degrees(math.atan2(abs(ux * vy - uy * vx), ux * vx + uy * vy))
            lo, hi = min(lo, a), max(hi, a)
    return lo, hi


def tecplot_history(path, ncells):
    """The zones of a Tecplot history file: (time in hours, block of the variables by cell) for
    the active cells; the blocks are x y u v uv h zs zb taub vis iwet, each value as written
    (shortest exact, so the floats come back bit for bit)."""
    zones = []
    with open(path) as f:
        text = f.read()
    for part in text.split(" title=")[1:]:
        head, _, body = part.partition(" i =")
        t = float(head.split('zone t="')[1].split('"')[0])
        words = body.split()
        n = int(words[0])
        values = np.array(words[1:], dtype=np.float64)
        zones.append((t, values[: (len(values) // n) * n].reshape(-1, n)[:, :ncells]))
    return zones


def check_mesh_lake(r, run, base, angles=(18.0, 140.0)):
    """Still water at +0.3 m over bumps, an island and a corner shoal on a jittered mesh, default
    settings, 6 h. Read from the cell values of the Tecplot history (every 12 steps: the OLVA
    datasets of a mesh hold node averages). A flat surface gives the pressure gradient, the
    skewed parts of the face fluxes and the storage imbalance exactly zero, so the scheme keeps
    the lake exactly at rest; the tolerances are what a user asks of a lake at rest: speeds of
    at most 1e-5 m/s, a level within 1e-6 m of where it started (about 30 single-precision steps
    of 0.3 m), no cell that wets or dries, and speeds that do not grow."""
    nodes, elements = read_2dm(os.path.join(run, base + ".2dm"))
    lo, hi = mesh_angles(nodes, elements)
    r.line("smallest angle (deg) <= %g" % angles[0], angles[0], lo, 0.0, ok=lo <= angles[0])
    r.line("largest angle (deg) >= %g" % angles[1], angles[1], hi, 0.0, ok=hi >= angles[1])
    zones = tecplot_history(os.path.join(run, base + "_tecplot.his"), len(elements))
    t = np.array([z[0] for z in zones])
    r.line("history zones over 6 h (at least)", 30, len(zones), 0, ok=len(zones) >= 30 and t[-1] >= 6.0 - 1e-6)
    wet0 = zones[0][1][10] == 1
    # The case must have what it claims: an island and a corner that stay dry.
    r.line("dry cells at the start (at least)", 10, int(np.sum(~wet0)), 0, ok=np.sum(~wet0) >= 10)
    zs0 = zones[0][1][6]
    speeds = np.array([float(np.max(np.hypot(b[2], b[3])[wet0])) for _, b in zones])
    r.line("max speed, every zone (m/s)", 0.0, float(speeds.max()), 1e-5)
    # Not growing: the last hour's speeds within 1e-7 m/s of the first hour's (a drift of 1e-5 m/s
    # an hour, the fault this case was made for, would exceed it a hundredfold).
    first, last = speeds[t <= 1.0 + 1e-6].max(), speeds[t >= 5.0 - 1e-6].max()
    r.line("max speed, last hour - first hour (m/s)", 0.0, float(last - first), 1e-7, ok=last - first <= 1e-7)
    dz = max(float(np.max(np.abs(b[6] - zs0)[wet0])) for _, b in zones)
    r.line("max level change (m)", 0.0, dz, 1e-6)
    changed = sum(int(np.sum((b[10] == 1) != wet0)) for _, b in zones)
    r.line("cells whose wet state changed", 0, changed, 0)


def check_mixed_lake(r, run, base):
    # Quadrilaterals below triangles: the triangles' angles span 17 to 142 degrees.
    _, elements = read_2dm(os.path.join(run, base + ".2dm"))
    quads = sum(1 for e in elements if len(e) == 4)
    r.line("quadrilaterals, triangles (both)", 1, int(quads > 0 and quads < len(elements)), 0)
    check_mesh_lake(r, run, base)


def fundamental(times_h, eta, x, L):
    """The amplitude of the basin's first mode cos(pi x / L) in each written field, by projection
    (points with no value count as 0; a seiche has none)."""
    m = np.cos(math.pi * x / L)
    return times_h * 3600.0, (np.where(eta == NULL, 0.0, eta) @ m) / float(m @ m)


def period_and_decay(t, a, T1):
    """The period from the zero crossings of the mode's amplitude, and its decay per period: the
    mean ratio of the amplitudes fitted over successive periods."""
    z = zero_crossings(t, a)
    T = 2.0 * (z[-1] - z[0]) / (len(z) - 1)
    w = 2 * math.pi / T
    fits = []
    for k in range(int(t[-1] // T)):
        m = (t >= k * T) & (t < (k + 1) * T)
        A = np.c_[np.cos(w * t[m]), np.sin(w * t[m]), np.ones(m.sum())]
        c = np.linalg.lstsq(A, a[m], rcond=None)[0]
        fits.append(math.hypot(c[0], c[1]))
    ratios = [b / a for a, b in zip(fits, fits[1:])]
    return T, float(np.mean(ratios)), fits


def check_skew_seiche(r, run, base, ref):
    """The seiche on jittered triangles (angles 17 to 141 degrees), default settings, against the
    same basin on its Cartesian grid at the same step and scheme (the reference run). The level
    of the first mode is projected from every written field, 90 s apart: a crossing interpolated
    between two fields is off by far less than a second. The period must be 2L/sqrt(gh) to
    0.5 % (the Cartesian grid gives 0.05 %). The two-level scheme damps the mode by about 9 % a
    period; the mesh may add little to that: its decay ratio per period within 1 % of the
    Cartesian grid's. Without friction the mode can only lose energy."""
    L, h = 10000.0, 10.0
    T1 = 2 * L / math.sqrt(G * h)
    nodes, elements = read_2dm(os.path.join(run, base + ".2dm"))
    lo, hi = mesh_angles(nodes, elements)
    r.line("smallest angle (deg) <= 18", 18.0, lo, 0.0, ok=lo <= 18.0)
    r.line("largest angle (deg) >= 140", 140.0, hi, 0.0, ok=hi >= 140.0)
    x = np.array([nodes[k][0] for k in sorted(nodes)])
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    tm, am = fundamental(t, eta, x, L)
    T, decay, fits = period_and_decay(tm, am, T1)
    r.line("period (s) vs 2L/sqrt(gh)", T1, T, 0.005 * T1)
    r.line("periods whose fundamental grew", 0, sum(1 for a, b in zip(fits, fits[1:]) if b > a), 0)
    rdir, rbase = os.path.split(ref)
    _, _, xc, _ = read_tel(os.path.join(rdir, rbase + ".tel"))
    tc, etac = dataset(os.path.join(rdir, rbase + "_wse.h5"), "Water_Elevation")
    Tc, decayc, _ = period_and_decay(*fundamental(tc, etac, xc, L), T1)
    r.line("Cartesian period (s), same step", T1, Tc, 0.005 * T1)
    r.line("decay ratio per period vs Cartesian grid", decayc, decay, 0.01 * decayc)
    # Both runs stop their outer iterations at the same residuals: the mesh's faces that are not
    # orthogonal may cost it a few more, not two or three times the Cartesian grid's.
    ratio = outer_iterations_per_step(run) / outer_iterations_per_step(rdir)
    r.line("outer iterations per step vs Cartesian (<= 1.5)", 1.0, ratio, 0.5, ok=ratio <= 1.5)


def check_mesh_any_order(r, run, base, ref):
    """The mesh of the reference run with its nodes and elements numbered in another order. Every
    written level and current, node for node (matched by position), within 1e-6 of the field's
    largest value of the reference's, at the same times and in as many outer iterations."""
    rdir, rbase = os.path.split(ref)
    nodes, _ = read_2dm(os.path.join(run, base + ".2dm"))
    rnodes, _ = read_2dm(os.path.join(rdir, rbase + ".2dm"))
    ids = sorted(nodes)
    r.line("file numbers the nodes differently", 1, int(any(nodes[k] != rnodes.get(k) for k in ids)), 0)
    at = {(x, y): k for k, (x, y, _) in rnodes.items()}
    ref_index = [at.get((nodes[k][0], nodes[k][1]), 0) - 1 for k in ids]
    r.line("nodes at the reference's positions", len(rnodes), len(set(i for i in ref_index if i >= 0)), 0)
    if min(ref_index) < 0:
        return
    for suffix, name in (("_wse.h5", "Water_Elevation"), ("_vel.h5", "Current_Velocity")):
        t, a = dataset(os.path.join(run, base + suffix), name)
        tr, b = dataset(os.path.join(rdir, rbase + suffix), name)
        r.line(name + " output times", len(tr), len(t), 0)
        if len(t) != len(tr) or len(tr) == 0:
            continue
        r.line(name + " largest time difference (h)", 0.0, float(np.abs(t - tr).max()), 0.0)
        b = b[:, ref_index]
        dev = float(np.abs(a - b).max()) / max(float(np.abs(b).max()), 1e-30)
        r.line(name + " largest difference / largest value", 0.0, dev, 1e-6)
    r.line("outer iterations per step", outer_iterations_per_step(rdir), outer_iterations_per_step(run), 0.0)


def outer_iterations_per_step(run):
    """The mean of the steps' outer iterations in console.txt: the number of each step's last
    iteration line (the closing line, or the progress line of the same number)."""
    counts, last = [], None
    for line in open(os.path.join(run, "console.txt")).read().splitlines():
        if line.startswith("ntime="):
            if last is not None:
                counts.append(last)
            last = None
        elif re.match(r"\s+\d+\s+\d\.\d+E[-+]\d+", line):
            last = int(line.split()[0])
    if last is not None:
        counts.append(last)
    return sum(counts) / len(counts)


def check_slosh(r, run, base, wtime=0.0):
    """A closed basin sloshing onto its beach: the shore line runs up and down 100 m of beach,
    columns of cells wet and dry again, and no water may be made or lost. The water in the basin
    (wet cells and the water dry cells hold, see Water) is held to 1e-6 of the volume at every
    step: the levels are single precision (2e-8 of the mean depth per cell) and each step is
    solved to the pressure-correction tolerance, together some 1e-8 over the run; a column of
    cells that brought its neighbours' water with it on wetting, as a cell taking the carried
    level would, gains at least hdry over its area, 1e-4 of the volume."""
    hdry = 0.05
    area, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, p = dataset(os.path.join(run, base + "_wse.h5"), "Pressure")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    w = Water(area, zb, p, eta, hdry, wtime)
    # Three sloshing periods or more: the level at the west wall crosses its mean six times.
    west = eta[:, 0].astype(np.float64)
    crossings = len(zero_crossings(t, west - west.mean()))
    r.line("level crossings at the west wall (>= 6)", 6, crossings, 0, ok=crossings >= 6)
    r.line("cells that wetted (>= 3 columns of 4)", 12, w.wettings, 0, ok=w.wettings >= 12)
    r.line("outputs whose wet cells differ from depths", 0, w.mismatched, 0)
    r.line("water change, worst step (relative)", 0.0, float(np.max(np.abs(w.total / w.total[0] - 1.0))), 1e-6)


def check_slosh3(r, run, base):
    # The same with the three-level scheme (weight 1), whose dry cells' water goes on changing
    # for a while after they dry.
    check_slosh(r, run, base, wtime=1.0)


def runnel_at(run, base):
    """The runnel beach's cells (runnel, its rim, the sea up to 1 km) and a level lookup by time."""
    area, zb, x, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    cells = {"runnel": (x > 1100.0) & (x < 1300.0), "rim": np.abs(x - 1075.0) < 1.0, "sea": x < 1000.0}
    return cells, (lambda hours: eta[int(np.argmin(np.abs(t - hours)))].astype(np.float64))


def runnel_rejoined(r, cells, at):
    """At 5.5 h the rising water has passed the rim (0.3 m) by half a metre: the runnel is wet and
    level with the sea, as the whole basin fills (a few mm of slope at 80 m^3/s): 1 cm."""
    e = at(5.5)
    r.line("runnel cells wet at 5.5 h (rejoined)", int(cells["runnel"].sum()), int(np.sum(e[cells["runnel"]] != NULL)), 0)
    wet = e != NULL
    gap = float(np.max(np.abs(e[cells["runnel"] & wet] - np.mean(e[cells["sea"] & wet])))) if wet.any() else math.inf
    r.line("runnel vs sea level at 5.5 h (m)", 0.0, gap, 0.01)


def check_runnel_beach_ponding(r, run, base):
    """The beach's runnel (24 cells behind a bar whose crest is at 0.3 m) with ponding on: the
    water falling to -0.08 m at 4 h leaves it as a pond cut off from the sea (the rim dry),
    standing at the level it had when the rim fell dry, 0.3 m and more: its level lies over 0.3 m
    above the sea's at 4 h. What the restart must carry across 4 h is this pond and the cells
    about to join it; then the rising water rejoins it."""
    cells, at = runnel_at(run, base)
    e = at(4.0)
    n = int(cells["runnel"].sum())
    r.line("runnel cells wet at 4 h (a pond)", n, int(np.sum(e[cells["runnel"]] != NULL)), 0)
    r.line("rim cells dry at 4 h", int(cells["rim"].sum()), int(np.sum(e[cells["rim"]] == NULL)), 0)
    pond = e[cells["runnel"] & (e != NULL)]
    sea = e[cells["sea"] & (e != NULL)]
    rise = float(pond.min() - sea.max()) if pond.size and sea.size else -math.inf
    r.line("pond above the sea at 4 h (m), > 0.3", 0.3, rise, 0, ok=rise > 0.3)
    runnel_rejoined(r, cells, at)


def check_runnel_beach(r, run, base, ref):
    """The runnel beach without ponding (default wetting and drying), against the same beach with
    ponding on (the reference run): at 4 h the pond that the reference keeps wet is dried by the
    pond removal, and nothing else differs in the wet cells: exactly the 24 runnel cells wet there
    and dry here. The dried runnel holds its water (about 0.5 m) until the rising water reaches
    it again and it wets with that water; then it is level with the sea."""
    cells, at = runnel_at(run, base)
    rdir, rbase = os.path.split(ref)
    _, at_ref = runnel_at(rdir, rbase)
    e, er = at(4.0), at_ref(4.0)
    n = int(cells["runnel"].sum())
    r.line("runnel cells dry at 4 h (the pond removed)", n, int(np.sum(e[cells["runnel"]] == NULL)), 0)
    removed = (er != NULL) & (e == NULL)
    r.line("cells wet with ponding, dry without, at 4 h", n, int(removed.sum()), 0,
           ok=int(removed.sum()) == n and bool(np.all(cells["runnel"][removed])))
    r.line("cells wet without ponding, dry with it, at 4 h", 0, int(np.sum((e != NULL) & (er == NULL))), 0)
    runnel_rejoined(r, cells, at)
    # The dried pond's water (24 cells of 2500 m^2, 0.5 m deep) is in the basin again once it has
    # rejoined: lost, it would leave the sea 7 cm lower than with ponding.
    e, er = at(5.5), at_ref(5.5)
    r.line("sea level at 5.5 h vs the ponding run (m)", 0.0, float(np.max(np.abs(e[cells["sea"]] - er[cells["sea"]]))),
           1e-3)


SPEC_HEAD = " Specified Total Inflow Sediment Transport Rate: "
CALC_HEAD = " Calculated Total Inflow Sediment Transport Rate: "


def inflow_rates(console):
    """[hours, specified, calculated] of every step's inflow rate lines (one series record)."""
    rows, t = [], None
    for line in console:
        if line.startswith("ntime="):
            t = float(line.rsplit("time=", 1)[1]) / 3600.0
        elif line.startswith(SPEC_HEAD):
            rows.append([t, float(line[len(SPEC_HEAD):].split()[0]), None])
        elif line.startswith(CALC_HEAD):
            rows[-1][2] = float(line[len(CALC_HEAD):].split()[0])
    return rows


def check_sediment_inflow(r, run, base):
    """A sediment series beside the inflow string: 10 kg/s at 0 h to 20 kg/s at 2 h, held after.
    Every step writes the specified and the calculated rate on the console and the calculated
    one in the log. The specified rate is the series times the ramp (DURATION_RAMP 0.0417 days)
    to 1e-5, the single precision of the printed values with room for the ramp's cosine.
    Once the ramp is over every inflow face takes water in, so the rate spread over the faces
    comes back whole: the two agree to 1e-5 relative (a spreading that lost a face or a cell would
    be off by a quarter). The sediment budget's cumulative error at the end stays below 0.1 %."""
    console = open(os.path.join(run, "console.txt")).read().splitlines()
    log = open(os.path.join(run, "TAV_DIAG.txt")).read().splitlines()
    steps = sum(1 for line in console if line.startswith("ntime="))
    rows = inflow_rates(console)
    logged = sum(1 for line in log if line.startswith(CALC_HEAD))
    r.line("steps with both rate lines", steps, sum(1 for x in rows if x[2] is not None), 0)
    r.line("calculated rate lines in the log", steps, logged, 0)
    dt_h = 60.0 / 3600.0
    worst_given, worst_agree = 0.0, 0.0
    for th, given, calc in rows:
        want = (10.0 + 5.0 * min(th, 2.0)) * ramp(th, 0.0417 * 24.0, dt_h)
        worst_given = max(worst_given, abs(given - want) / want)
        if th > 0.0417 * 24.0:
            worst_agree = max(worst_agree, abs(calc - given) / given)
    r.line("specified vs series x ramp, worst (rel)", 0.0, worst_given, 1e-5)
    r.line("calculated vs specified after the ramp (rel)", 0.0, worst_agree, 1e-5)
    errors = [float(line.split(":")[1]) for line in console if line.startswith(" Cumulative Sediment Percent Mass Error")]
    r.line("budget steps", steps, len(errors), 0)
    r.line("cumulative budget error at the end (%)", 0.0, errors[-1], 0.1)


def check_culvert_basins(r, run, base):
    """Two closed 100 m x 100 m basins (bed -1 m, levels 1.0 and 0.5 m) joined by a full-flowing
    circular culvert between cells 90 and 91: Q = D sqrt(dh) with D = A sqrt(2g / (Ken + Kex +
    f L / 4R)) = 2.52385 m^2.5/s (A = pi/4, R = 0.25, 0.5 + 1.0 + 0.4), 1.78463 m^3/s at the
    start. Each basin's mean level moves by Q / A_b, so dh' = -2 D sqrt(dh) / A_b: sqrt(dh) falls
    linearly, dh = (sqrt(0.5) - 2.52385e-4 t)^2, reaching 0 at 2802 s; then both stand at 0.75 m.
    Tolerances: the discharge printed after the first step comes from the end cells' levels at the
    end of that step, which the barrel has drawn 6 mm below (and raised above) their basins'
    levels, which lowers it by 1.3 %: 1.5 %. The printed discharge against the law
    at the end cells' written levels (90 s) checks the formula in the run itself: 1e-4 (float
    levels). The basin means follow the law within 0.01 m up to 2000 s (the draw-down of the end
    cells slows the exchange a little); at the end every cell within 1 mm of 0.75 m (what is left
    of the sloshing, damped by friction). The water sum A h within 1e-6 of its start: the culvert
    takes the same Q out of one cell that it puts into the other, and the outer iterations close
    every step's balance, so it changes only by float rounding (measured 3.5e-7 over the 360
    steps)."""
    area, zb, xc, _ = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, p = dataset(os.path.join(run, base + "_wse.h5"), "Pressure")
    flows = []
    with open(os.path.join(run, "console.txt")) as f:
        for line in f:
            if line.startswith("   Culvert    1 Flow") and line.rstrip().endswith("m^3/s"):
                flows.append(float(line.split()[3]))
    D = 2.52385
    r.line("discharge lines, one per step", 360, len(flows), 0)
    r.line("first step's discharge (m^3/s)", 1.78463, flows[0] if flows else 0.0, 0.015 * 1.78463)
    k = 1
    step = int(round(t[k] * 3600.0 / 10.0))
    dh = (float(p[k][89]) - float(p[k][90])) / G
    law = D * math.sqrt(max(dh, 0.0))
    got = flows[step - 1] if len(flows) >= step else 0.0
    r.line("discharge at %g s vs law at end levels" % (t[k] * 3600.0), law, got, 1e-4 * law)
    west = xc < 100.0
    A_w, A_e = float(np.sum(area[west])), float(np.sum(area[~west]))
    worst = 0.0
    for k in range(len(t)):
        ts = t[k] * 3600.0
        if ts > 2000.0 + 1e-6:
            break
        mw = float(np.sum(area[west] * eta[k][west])) / A_w
        me = float(np.sum(area[~west] * eta[k][~west])) / A_e
        worst = max(worst, abs((mw - me) - (math.sqrt(0.5) - D / A_w * ts) ** 2))
    r.line("max |dh - law| up to 2000 s (m)", 0.0, worst, 0.01)
    r.line("max |eta - 0.75| at %g s (m)" % (t[-1] * 3600.0), 0.0, float(np.max(np.abs(eta[-1] - 0.75))), 1e-3)
    water = np.array([float(np.sum(area * (pk.astype(np.float64) / G - zb))) for pk in p])
    r.line("max |sum A h / start - 1|", 0.0, float(np.max(np.abs(water / water[0] - 1.0))), 1e-6)


def weir_series(path):
    """A weir or gate discharge file (fort.108 and its kin): hours and the total of each structure
    per step, one line each in structure order."""
    rows = [[float(v) for v in line.split()] for line in open(path) if line.strip()]
    return np.array([r[0] for r in rows]), np.array([r[1] for r in rows])


def check_weir_channel(r, run, base):
    """A weir across the whole width of a channel (3 cells of 100 m, crest -0.1 m, coefficient 1,
    method 1), 30 m^3/s in and the level held at -0.6 m at the outflow, so that it runs free:
    the law q = Cw sqrt(g) H^1.5 (1 - exp(-8.5 dh / H)) per metre gives H = 0.10064 m over the
    crest for q = 0.1 m^2/s, whatever the time step. The steady state needs no reduced step (the
    runner's own check). Tolerances: the inflow is steady from the start, and after 45 min the
    discharge has settled within 0.3 % of it (a seiche of the reach below the weir, damped by
    friction): each step's total over the last 30 minutes within 0.5 % of 30 m^3/s; H, the back
    neighbours' mean level over the crest, within 1 % of the law at the discharge and the front
    level the run ended with (the discharge's own deviation moves it by 2/3 of it). The cells
    beside the weir carry its discharge: their velocity within 10 % of q / h (the receiving cell's
    velocity is its momentum's, which the jet and the pressure gradient make a few per cent below
    the flux it passes on: 4 % at 10 s, 6 % at 20 s), so that a doubled or halved velocity fails."""
    t, q = weir_series(os.path.join(run, "fort.108"))
    end = t[-1]
    late = q[t > end - 0.5 + 1e-6]
    r.line("discharge lines (one per step)", 1, len(q), 0, ok=len(q) > 100)
    r.line("max |Q - 30| / 30, last 30 min", 0.0, float(np.max(np.abs(late - 30.0))) / 30.0, 0.005)
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    back, front = [14, 45, 76], [16, 47, 78]  # cells 15 and 17 of each row, 0-based
    eb, ef = float(np.mean(eta[-1][back])), float(np.mean(eta[-1][front]))
    H = eb + 0.1
    qlaw = 30.0 / 300.0
    E = math.exp(-8.5 * (eb - ef) / H)
    Hlaw = (qlaw / (math.sqrt(G) * (1.0 - E))) ** (2.0 / 3.0)
    r.line("head over the crest H (m) vs the law", Hlaw, H, 0.01 * Hlaw)
    for name, cells, e in (("back", back, eb), ("front", front, ef)):
        u = float(np.mean(vel[-1][cells, 0]))
        r.line("%s neighbours' u vs q / h (m/s)" % name, qlaw / (e + 1.0), u, 0.1 * qlaw / (e + 1.0))


def strip_cell(s, a, b):
    """0-based index of cell a (along) and b (across) of strip s of the basin pairs."""
    return s * 93 + (b - 1) * 31 + a - 1


def basin_halves(s, skip=()):
    """The cells of the first and second basin of strip s, the middle line (and skip) left out."""
    first = [strip_cell(s, a, b) for a in range(1, 16) if a not in skip for b in (1, 2, 3)]
    second = [strip_cell(s, a, b) for a in range(17, 32) if a not in skip for b in (1, 2, 3)]
    return first, second


def check_structure_basins(r, run, base):
    """Four pairs of closed basins (1.5 km x 300 m, -0.5 m and -0.9 m at the start) joined across
    the strip's middle line by a method-1 weir (crest -1.2 m, coefficient 1.0 with its direction,
    0.8 against, width factor 0.1) or an open method-1 gate (opening 0.5 m, bottom -1.5 m,
    coefficients 0.6 and 0.7, width factor 0.2). Each basin's mean level moves by the discharge over
    its area; the laws with the basins' mean levels give the exchange (integrated here, RK4 at 1 s):
    the weirs' head decays after a few minutes of free flow, the gates' square root brings the
    levels together at a finite time (51 min against, 60 min with the gate's direction).
    Tolerances: the structures read the levels of their neighbour cells, which lie below (above)
    the basin mean by the draw-down that brings the water to them, and the basins seiche (15 min)
    as the exchange starts and stops: the basins' difference within 1.5 cm of the law (measured
    0.8 cm at the gates' arrival, 0.6 cm for the weirs); once they meet, a gate's levels cross by
    the seiche left in the basins (4 mm): the difference never below -1 cm, and never more than
    1 cm above its lowest value so far (the levels approach without swinging back and forth); the
    speeds beside the structures stay those of the exchange (0.2 m/s), at most 1 m/s. Water: a
    method-1 cell is dry and holds what it had at the start; the rest is the depth of every cell.
    The structure moves what it takes out of one basin into the other in the same linear system,
    so the sum changes by the solves' tolerance and float rounding only: 1e-6 (measured 6e-8)."""
    area, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, p = dataset(os.path.join(run, base + "_wse.h5"), "Pressure")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    ts = t * 3600.0
    h = p.astype(np.float64) / G
    # strip: name, law, coefficient with the flow here (the first basin starts high)
    weir = lambda eu, ed: 0.1 * 300.0 * math.sqrt(G) * max(eu + 1.2, 0.0) ** 1.5 * (
        1.0 - math.exp(-8.5 * (eu - ed) / (eu + 1.2)))
    gate = lambda eu, ed: 0.2 * 300.0 * math.sqrt(2.0 * G) * 0.5 * math.sqrt(max(eu - ed, 0.0))
    strips = [("A weir, with", weir, 1.0), ("B gate, against", gate, 0.7), ("C weir, against", weir, 0.8),
              ("D gate, with", gate, 0.6)]
    raised = np.array(zb)
    for s, (name, law, cd) in enumerate(strips):
        middle = [strip_cell(s, 16, b) for b in (1, 2, 3)]
        raised[middle] = -1.2 if law is weir else -1.5
        first, second = basin_halves(s)
        dh = h[:, first].mean(1) - h[:, second].mean(1)
        A = 1500.0 * 300.0

        def rate(y1, y2):
            q = cd * law(y1, y2) if y1 >= y2 else -cd * law(y2, y1)
            return -q / A, q / A

        y1, y2, tt, worst = -0.5, -0.9, 0.0, 0.0
        for k in range(len(ts)):
            while tt < ts[k] - 1e-9:
                k1 = rate(y1, y2)
                k2 = rate(y1 + 0.5 * k1[0], y2 + 0.5 * k1[1])
                k3 = rate(y1 + 0.5 * k2[0], y2 + 0.5 * k2[1])
                k4 = rate(y1 + k3[0], y2 + k3[1])
                y1 += (k1[0] + 2 * k2[0] + 2 * k3[0] + k4[0]) / 6.0
                y2 += (k1[1] + 2 * k2[1] + 2 * k3[1] + k4[1]) / 6.0
                tt += 1.0
            worst = max(worst, abs((y1 - y2) - dh[k]))
        r.line("%s: max |dh - law| (m)" % name, 0.0, worst, 0.015)
        r.line("%s: lowest dh (m)" % name, 0.0, float(dh.min()), 0.01, ok=dh.min() >= -0.01)
        rebound = max(float(dh[k] - dh[: k + 1].min()) for k in range(len(dh)))
        r.line("%s: rise above its lowest dh (m)" % name, 0.0, rebound, 0.01)
        beside = [strip_cell(s, a, b) for a in (15, 17) for b in (1, 2, 3)]
        speed = np.hypot(vel[:, beside, 0], vel[:, beside, 1])
        r.line("%s: max speed beside it (m/s)" % name, 0.0, float(np.max(speed)), 1.0)
    structure = np.zeros(len(zb), bool)
    for s in range(4):
        structure[[strip_cell(s, 16, b) for b in (1, 2, 3)]] = True
    r.line("structure cells written dry", 0, int(np.count_nonzero(eta[:, structure] != NULL)), 0)
    held = np.maximum(h[0] - raised, 0.0)
    water = np.array([float(np.sum(area * np.where(structure, held, hk - zb))) for hk in h])
    r.line("max |water / start - 1|", 0.0, float(np.max(np.abs(water / water[0] - 1.0))), 1e-6)


def check_gate_basins(r, run, base):
    """Two closed basins of 100 m x 100 m (levels 1.0 m and 0.5 m, bed -1 m) joined along their
    whole width by an open method-1 gate of ten cells: the levels meet within a minute, slosh
    through the gate (a basin's seiche is under a minute) and stand equal for the rest of the hour.
    There the square-root law is at its steepest, and a difference of float noise (5e-8 m at these
    levels) must move no water to and fro that the steps cannot settle. Tolerances: in the second
    half hour the sloshing has died out (friction, the gate's own resistance): the basins' mean
    levels within 0.1 mm of each other (measured below 1e-6 m); the speeds beside the gate those
    of the exchange (0.3 m/s), at most 1 m/s; the water of the basins and what the dry gate cells
    hold, to 1e-6 (measured 1e-7): the gate takes out of one side what it puts into the other."""
    area, zb, xc, _ = read_tel(os.path.join(run, base + ".tel"))
    t, p = dataset(os.path.join(run, base + "_wse.h5"), "Pressure")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    h = p.astype(np.float64) / G
    west, east, gate = xc < 100.0, xc > 110.0, (xc > 100.0) & (xc < 110.0)
    beside = ((xc > 90.0) & (xc < 100.0)) | ((xc > 110.0) & (xc < 120.0))
    dh = h[:, west].mean(1) - h[:, east].mean(1)
    late = t > 0.5
    r.line("max |dh| in the second half hour (m)", 0.0, float(np.max(np.abs(dh[late]))), 1e-4)
    r.line("max speed beside the gate (m/s)", 0.0, float(np.max(np.hypot(vel[:, beside, 0], vel[:, beside, 1]))), 1.0)
    r.line("gate cells written dry", 0, int(np.count_nonzero(eta[:, gate] != NULL)), 0)
    held = np.maximum(h[0] - zb, 0.0)
    water = np.array([float(np.sum(area * np.where(gate, held, hk - zb))) for hk in h])
    r.line("max |water / start - 1|", 0.0, float(np.max(np.abs(water / water[0] - 1.0))), 1e-6)


def check_drain_gate(r, run, base):
    """A shallow basin (1.5 km x 300 m, bed -0.6 m beside the gate rising to -0.3 m, at 0 m) drained
    through an open method-1 gate (opening 0.5 m, bottom -0.6 m, the bed of its back neighbours;
    coefficient 1, full width) into a deep basin at -1.5 m. The gate draws its back neighbours
    down towards their bed; a dry neighbour stops the gate, and the discharge fades to that stop
    over the neighbours' last drying depth, so that they settle at the drying depth and the run
    goes on at its step (the runner's own check: no reduced step). Tolerances: no cell outside the
    gate column is written dry at any minute (a neighbour that dried and wetted in turn shows
    here); the shallow basin's mean level only falls (its rise above its lowest value so far at
    most 1 mm: the gate alone drains it and nothing flows back while the deep basin stays below
    the sill); the speeds beside the gate those of the draw-down over the sill (0.8 m/s), at most
    1 m/s; the water of all cells (the gate column's held water is none, below its bottom) to 1e-6
    (measured 2.9e-7): the gate takes out of one side what it puts into the other. 40 s for both
    thread counts."""
    area, zb, xc, _ = read_tel(os.path.join(run, base + ".tel"))
    _, p = dataset(os.path.join(run, base + "_wse.h5"), "Pressure")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    _, vel = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    h = p.astype(np.float64) / G
    gate, west = (xc > 1500.0) & (xc < 1600.0), xc < 1500.0
    beside = ((xc > 1400.0) & (xc < 1500.0)) | ((xc > 1600.0) & (xc < 1700.0))
    r.line("cells outside the gate written dry", 0, int(np.count_nonzero(eta[:, ~gate] == NULL)), 0)
    m = h[:, west].mean(1)
    rise = max(float(m[k] - m[: k + 1].min()) for k in range(len(m)))
    r.line("shallow basin's rise above its lowest (m)", 0.0, rise, 1e-3)
    r.line("shallow basin's fall (m, > 0.1)", 0.1, float(m[0] - m[-1]), 0.0, ok=m[0] - m[-1] > 0.1)
    speed = np.hypot(vel[:, beside, 0], vel[:, beside, 1])
    r.line("max speed beside the gate (m/s)", 0.0, float(np.max(speed)), 1.0)
    water = np.array([float(np.sum(area[~gate] * (hk[~gate] - zb[~gate]))) for hk in h])
    r.line("max |water / start - 1|", 0.0, float(np.max(np.abs(water / water[0] - 1.0))), 1e-6)


def check_storage_basins(r, run, base):
    """The basin pairs of structure_basins joined by rubble mounds (strip A one row of cells, C
    three rows on a bed raised to -0.8 m, dry at the start on the low side) and by method-2 gates
    (B open 0-0.25 h and 0.5-0.75 h, D for 0.2 h of every 0.5 h; a closed gate's cells are dry
    and hold their water). What a cell holds: a wet cell its depth, a mound cell its pores' share
    of it (porosity 0.4 in A, 0.45 in C), a dry cell the water it had when it dried (none below its
    bed at the start). A cell is wet in a step when the level it ended the step before with (its
    own, or the one it carried while dry) lies the drying depth above its bed (no narrow-channel
    or pond rule fires here), a gate cell while its gate is open, which the written levels show
    (-999 closed). The sum is kept to 1e-6 (measured 5e-8): the mound's storage is its pores', the
    water a dry cell holds starts its continuity when it wets, nothing else makes or loses water
    but the solves' tolerance. A closed gate passes nothing: while both method-2 gates are shut
    their basins keep their water, each half to 1e-6, and the mounds pass water from the high
    basin to the low one (its difference falls)."""
    hdry = 0.05
    area, zb, _, _ = read_tel(os.path.join(run, base + ".tel"))
    t, p = dataset(os.path.join(run, base + "_wse.h5"), "Pressure")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    zb = np.array(zb)
    mound_a = [strip_cell(0, 16, b) for b in (1, 2, 3)]
    mound_c = [strip_cell(2, a, b) for a in (15, 16, 17) for b in (1, 2, 3)]
    gates = [strip_cell(s, 16, b) for s in (1, 3) for b in (1, 2, 3)]
    zb[gates] = -1.5  # raised to the gate bottom at set-up
    share = np.ones(len(zb))
    share[mound_a], share[mound_c] = 0.4, 0.45
    is_gate = np.zeros(len(zb), bool)
    is_gate[gates] = True
    h = p.astype(np.float64) / G - zb
    wet = h[0] >= hdry
    held = np.where(wet, h[0], np.maximum(h[0], 0.0))
    water, mismatched, wettings, closed = [], 0, 0, []
    for n in range(len(h)):
        if n > 0:
            now = np.where(is_gate, eta[n] != NULL, h[n - 1] >= hdry)
            wettings += int(np.count_nonzero((now & ~wet)[mound_c]))
            wet = now
        held = np.where(wet, h[n], held)
        mismatched += int(np.any((eta[n] != NULL) != (wet & (h[n] > hdry))))
        water.append(share * held * area)
        closed.append(not wet[gates].any())
    water = np.array(water)
    total = water.sum(1)
    r.line("mound cells that wetted (>= 3)", 3, wettings, 0, ok=wettings >= 3)
    r.line("outputs whose wet cells differ from depths", 0, mismatched, 0)
    r.line("max |water / start - 1|", 0.0, float(np.max(np.abs(total / total[0] - 1.0))), 1e-6)
    closed = np.array(closed)
    worst = 0.0
    for s in (1, 3):
        for half in basin_halves(s):
            w = water[:, half].sum(1)
            for n in range(1, len(w)):
                if closed[n] and closed[n - 1]:
                    worst = max(worst, abs(w[n] / w[n - 1] - 1.0))
    r.line("outputs with both gates closed", 1, int(np.count_nonzero(closed)), 0, ok=np.count_nonzero(closed) > 10)
    r.line("max change of a gate basin's water, closed", 0.0, worst, 1e-6)
    for s, name in ((0, "A"), (2, "C")):
        first, second = basin_halves(s, skip=(15, 17) if s == 2 else ())
        dh = h[:, first].mean(1) + zb[first].mean() - h[:, second].mean(1) - zb[second].mean()
        r.line("mound %s: dh at the end below its start (m)" % name, 0.4, float(dh[-1]), 0.0, ok=dh[-1] < 0.4 - 1e-3)


def kind(path):
    """Velocity files are compared on the scale of the velocities, the others on their own."""
    return "vel" if path.endswith(("_u.txt", "_v.txt", "_vel.h5")) else os.path.basename(path)


def check_avalanche_mound(r, run, base):
    """A cone of sand with 1:1 flanks in still water: avalanching alone moves the bed. After the
    first step no slope between two cells may exceed tan 32 deg + 1e-5, the sweeps' own stopping
    test made in single precision; recomputed here in double from the written elevations, which
    round near 2.4e-7 m each, it may read up to 1e-6 more. The sand moved must stay:
    sum A (zb - zb0), summed here in double, is 0 to 1e-5 of the cone's volume. The run keeps zb
    in single precision, so each of its exchanges rounds near 1e-7 of |zb| (4 m), some 4e-7 m^3
    on a 1 m^2 cell: the few thousand exchanges of the step, rounding either way, leave near 1e-6
    of the 28 m^3, while an exchange lost or doubled is of the order of the volume it moves (1e-3
    to 1e-1 m^3). The runs of other thread
    counts beside this one must write the same bits (avalanching is serial)."""
    area, zb0, x, y = read_tel(os.path.join(run, base + ".tel"))
    with open(os.path.join(run, base + ".tel")) as f:
        f.readline()
        n = int(float(f.readline().split()[3]))
        nb = np.array([[int(float(v)) for v in f.readline().split()[5:13:2]] for _ in range(n)])
    morph = os.path.join(run, base + "_morph.h5")
    t, depth = dataset(morph, "Depth")
    _, dz = dataset(morph, "Morphology_Change")
    r.line("first step written", 1, int(len(t) >= 2 and t[1] > 0.0), 0)
    zb = -depth[1].astype(np.float64)
    volume = float(np.sum(area * (zb0 - zb0.min())))
    tanphi = math.tan(math.radians(32.0))
    before = max(abs(zb0[i] - zb0[j - 1]) / math.hypot(x[i] - x[j - 1], y[i] - y[j - 1])
                 for i in range(n) for j in nb[i] if j > 0)
    r.line("steepest slope at the start (> tan + 0.1)", tanphi + 0.1, before, 0, ok=before > tanphi + 0.1)
    steep = max(abs(zb[i] - zb[j - 1]) / math.hypot(x[i] - x[j - 1], y[i] - y[j - 1])
                for i in range(n) for j in nb[i] if j > 0)
    r.line("steepest slope after the first step", tanphi, steep, 1.1e-5, ok=steep <= tanphi + 1.1e-5)
    moved = float(np.sum(area * np.abs(dz[1])))
    r.line("volume moved / cone volume (> 0.01)", 0.01, moved / volume, 0, ok=moved > 0.01 * volume)
    r.line("sum A dzb / cone volume", 0.0, float(np.sum(area * dz[1].astype(np.float64))) / volume, 1e-5)
    # The change written is the elevation written less the start's (both single precision).
    r.line("max |zb0 + dzb - zb| (m)", 0.0, float(np.max(np.abs(zb0 + dz[1] - zb))), 1e-6)
    for other in sorted(glob.glob(os.path.join(run, "..", "t*"))):
        if os.path.samefile(other, run):
            continue
        _, d2 = dataset(os.path.join(other, base + "_morph.h5"), "Depth")
        r.line("Depth equal at %s threads" % os.path.basename(other)[1:], 1, int(np.array_equal(depth, d2)), 0)


def check_threads(r, a, b, base, exact=False):
    """The same files from two thread counts. The solvers' norms are sums of per-thread partial
    sums, so another thread count may differ at round-off: 1e-6 of each quantity's scale; with
    exact, not at all (every sum is taken in the same order on any thread count)."""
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
    # NaN would slip through the differences below (max() skips it): a result that is not a
    # number fails here whatever the thread counts agree on.
    nans = sum(int(np.count_nonzero(np.isnan(np.asarray(v, dtype=float)))) for _, va, vb in pairs for v in (va, vb))
    r.line("values that are not numbers", 0, nans, 0, ok=nans == 0)
    worst, same = 0.0, True
    for k, va, vb in pairs:
        same &= va.shape == vb.shape and np.array_equal(va, vb)
        if va.shape != vb.shape:
            worst = math.inf
            continue
        worst = max(worst, float(np.max(np.abs(va - vb))) / max(scale[k], 1e-30))
    r.line("files compared", len(files), len(files), 0, ok=len(files) > 0)
    r.line("max difference / scale" + (" (bit-identical)" if same else ""), 0.0, worst, 1e-6)
    if exact:
        r.line("files bit-identical", 1, int(same), 0)


def check_hotstart(r, whole, legs, base, at, exact):
    """The run stopped at `at` hours and continued from its hot-start file, against the whole run.

    Bit for bit: every output up to the restart (same inputs, same arithmetic), and the hot-start
    file's pressure and currents against the whole run's at the restart time. After it, every
    common output: the same wet cells, and levels and currents within 1e-5 m and 1e-5 m/s, or
    bit for bit (exact). The file carries all a step hands on to the next (the wet flags and the
    water dry cells hold, with three levels those of the level before, the last outer iteration's
    face fluxes, face levels and depths, the eddy viscosity, friction and gradients), so a resumed
    run takes the very path of the whole run: every case here is exact. Without that state (a
    file of an earlier version) a restart differs by the outer iterations' convergence error where
    nothing wets or dries (4e-8 m on the seiche, 2e-7 m and 4e-6 m/s on the sloshing lake), but by
    whole cells where something does: the sloshing basin under the default settings then had 24
    wet flags different and levels 5 cm off, the runnel beach 570 flags and 0.5 m."""
    tw, ew = dataset(os.path.join(whole, base + "_wse.h5"), "Water_Elevation")
    tl, el = dataset(os.path.join(legs, base + "_wse.h5"), "Water_Elevation")
    _, vw = dataset(os.path.join(whole, base + "_vel.h5"), "Current_Velocity")
    _, vl = dataset(os.path.join(legs, base + "_vel.h5"), "Current_Velocity")
    r.line("output times equal the whole run's", 1, int(np.array_equal(tw, tl)), 0)
    if len(tw) != len(tl) or len(vw) != len(tw) or len(vl) != len(tl):
        r.line("velocity outputs as many as the levels", len(tw), len(vl), 0)
        return
    before = tw <= at + 1e-9
    r.line("levels up to the restart, bit-identical", 0.0, float(np.max(np.abs(ew[before] - el[before]))), 0.0)
    after = ~before
    r.line("outputs after the restart", 1, int(after.sum() > 0), 0)
    tol = 0.0 if exact else 1e-5
    wet_w, wet_l = ew[after] != NULL, el[after] != NULL
    r.line("wet flags after restart that differ", 0, int(np.sum(wet_w != wet_l)), 0)
    both = wet_w & wet_l
    r.line("max |eta - whole run| after restart (m)", 0.0, float(np.max(np.abs(ew[after][both] - el[after][both]))),
           tol)
    vwa, vla = vw[after], vl[after]
    vwet = (vwa[..., 0] != NULL) & (vla[..., 0] != NULL)
    r.line("max |u, v - whole run| after restart (m/s)", 0.0, float(np.max(np.abs(vwa[vwet] - vla[vwet]))), tol)
    # The hot-start file against the whole run's own output at the restart time.
    k = int(np.argmin(np.abs(tw - at)))
    _, pw = dataset(os.path.join(whole, base + "_wse.h5"), "Pressure")
    with h5py.File(os.path.join(legs, "Hot_Start.h5"), "r") as f:
        hp = np.array(f["Datasets/Water_Pressure/Values"][:])
        hv = np.array(f["Datasets/Current_Velocity/Values"][:])
        ht = np.array(f["Datasets/Water_Pressure/Times"][:])
    r.line("hot-start steps (time %g h)" % at, 1, len(ht), 0, ok=len(ht) == 1 and abs(ht[0] - at) < 1e-9)
    r.line("hot-start pressure vs whole run, bit-identical", 0.0, float(np.max(np.abs(hp[-1] - pw[k]))), 0.0)
    wet = vw[k][:, 0] != NULL
    r.line("hot-start currents (wet cells), bit-identical", 0.0, float(np.max(np.abs(hv[-1][wet] - vw[k][wet]))), 0.0)
    # With salinity, its every output after the restart as well.
    if os.path.exists(os.path.join(whole, base + "_salt.h5")):
        _, sw = dataset(os.path.join(whole, base + "_salt.h5"), "Salinity")
        ts, sl = dataset(os.path.join(legs, base + "_salt.h5"), "Salinity")
        if sw.shape != sl.shape:
            r.line("salinity outputs as many as the whole run's", len(sw), len(sl), 0)
            return
        later = ts > at + 1e-9
        swa, sla = sw[later], sl[later]
        both_wet = (swa != NULL) & (sla != NULL)
        r.line("max |S - whole run| after restart (ppt)", 0.0, float(np.max(np.abs(swa[both_wet] - sla[both_wet]))), tol)
    # An exact restart leaves every dataset of every output file as the whole run wrote it: the
    # same times and the same bits (sediment, bed and the three-level scheme's levels before
    # included).
    if exact:
        for path in sorted(glob.glob(os.path.join(whole, base + "_*.h5"))):
            other = os.path.join(legs, os.path.basename(path))
            differing = 0
            with h5py.File(path, "r") as fw, h5py.File(other, "r") as fl:
                names = []
                fw.visititems(lambda n, o: names.append(n) if isinstance(o, h5py.Group) and "Values" in o else None)
                for n in names:
                    a, b = fw[n], fl.get(n)
                    if b is None or a["Times"][:].tobytes() != b["Times"][:].tobytes() or \
                            a["Values"][:].tobytes() != b["Values"][:].tobytes():
                        differing += 1
            r.line("datasets of %s differing from the whole run's" % os.path.basename(path), 0, differing, 0)


def nested_levels(r, run, base, ref):
    """The nested channel against its parent, the tidal channel (frictionless, 40 km, 10 m deep,
    M2 of 0.1 m at its mouth): the child is the parent's landward 20 km, its open end nested in the
    parent's levels written every 0.25 h, so its levels are the parent's own restricted to the
    child. Two checks after the parent's 12 h ramp:
    - the level at the closed end (cell 50 of the child, 100 of the parent, both 200 m from the
      wall) at every 10-minute output of the child, within 2 % of the tidal range 2 x 0.1/cos(kL) = 0.237 m
      (4.7 mm). What separates the two is the parent record interpolated in time (order 2 over
      0.25 h: a few 1e-5 m on M2), the level set at the child's boundary from the parent's cell
      centre 200 m inside it (k 200 m = 0.003 rad of phase, 0.3 % of the range) and the child's own
      free seiche, started by the boundary's first records and undamped: a few mm at most;
    - the M2 amplitude at the closed end, fit over the second day (two tidal periods, long after
      the ramp) with mean and M4 as in the tidal cases, within 2 % of 0.1/cos(kL) = 0.1186 m
      (frictionless theory). The parent itself is 0.2 % above it (its 400 m cells and 90 s steps,
      the ramp's free seiche), the child 0.4 %: the nesting adds about as much again. A parent
      whose steps are cut unevenly to meet its output times is 3 % off on its own.
    A nested level that missed the parent (a wrong window, a record taken twice, levels at the
    wrong cells, the -999 of an unfilled window) fails the first check by far."""
    a, h, L = 0.1, 10.0, 40000.0
    w = math.radians(28.9841042) / 3600.0
    k = w / math.sqrt(G * h)
    tc, ec = series(os.path.join(run, base + "_eta.txt"))
    tp, ep = series(ref + "_eta.txt")
    # The parent's series, every 900 s, taken linearly to the child's output times: at most
    # (w 900 s)^2 / 8 of the amplitude, 2.4e-4 m.
    after = tc >= 12 * 3600.0
    r.line("child outputs after the ramp within the parent's", int(after.sum()),
           int((after & (tc <= tp[-1])).sum()), 0)
    rng = 2.0 * a / math.cos(k * L)
    worst = float(np.max(np.abs(ec[after, 1] - np.interp(tc[after], tp, ep[:, 1]))))
    r.line("closed end, max |child - parent| (m)", 0.0, worst, 0.02 * rng)
    m = tc >= 24 * 3600.0
    tm = tc[m]
    A = np.c_[np.ones(m.sum()), np.cos(w * tm), np.sin(w * tm), np.cos(2 * w * tm), np.sin(2 * w * tm)]
    c = np.linalg.lstsq(A, ec[m, 1], rcond=None)[0]
    expect = a / math.cos(k * L)
    r.line("closed-end M2 amplitude (m)", expect, math.hypot(c[1], c[2]), 0.02 * expect)


def check_nested_channel(r, run, base, ref):
    nested_levels(r, run, base, ref)


def check_nested_channel_vel(r, run, base, ref):
    """The nested channel of check_nested_channel with its open end nested in the parent's currents
    too (kind 8): the levels as there, and the boundary currents written to Nest_bnd_vel1.tsd (the
    parent records put onto the two boundary cells, u and v per cell) against the parent's own
    currents at the cells the boundary cells lie on (51 and 151: the child's cells are the
    parent's, so the interpolation takes each one's own value) at every parent record. The series
    holds four decimals (F11.4), so 1e-4 m/s allows its rounding and nothing more; the currents
    themselves reach 0.1 m/s."""
    nested_levels(r, run, base, ref)
    rows = []
    with open(os.path.join(run, "Nest_bnd_vel1.tsd")) as f:
        f.readline()
        ncol = int(f.readline().split('"')[4].split()[0])
        for line in f:
            rows.append([float(v) for v in line.split()])
    s = np.array(rows)
    r.line("velocity series columns (2 per cell)", 4, ncol, 0)
    tp, vp = dataset(os.path.dirname(ref) + "/nested_parent_vel.h5", "Current_Velocity")
    idx = [int(np.argmin(np.abs(tp - t))) for t in s[:, 0]]
    r.line("records matched to parent times", len(s), sum(abs(tp[j] - t) < 1e-6 for j, t in zip(idx, s[:, 0])), 0)
    worst = 0.0
    for col, cell, comp in ((1, 51, 0), (2, 51, 1), (3, 151, 0), (4, 151, 1)):
        worst = max(worst, float(np.max(np.abs(s[:, col] - vp[idx, cell - 1, comp]))))
    r.line("boundary u, v vs parent, max diff (m/s)", 0.0, worst, 1e-4)


# ---- Salinity ------------------------------------------------------------------------------------
# Single precision bounds what the salinity cases can show: a salinity between 16 and 32 ppt is
# held to 1.9e-6 ppt, one between 32 and 64 to 3.8e-6 (a unit in the last place, ULP below). Each
# linear solve works on the correction of the field, whose right-hand side (source + sink S +
# sum a (S_nb - S)) is 0 to the bit in uniform water whose source is its storage times itself: a
# uniform or well-mixed part of the field keeps its value exactly, step after step. What moves a
# value is then the physics, or the rounding of a correction that is not 0 (at a front, or where a
# boundary adds a second term to the source), a few units in the last place of that cell.
ULP30 = 1.9073486e-6


def salt_content(run, base):
    """Times (h), salt content sum(A h S) and volume sum(A h) of every written step, in double."""
    area, zb, x, y = read_tel(os.path.join(run, base + ".tel"))
    t, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    ts, sal = dataset(os.path.join(run, base + "_salt.h5"), "Salinity")
    h = eta.astype(np.float64) - zb
    m = np.array([np.sum(area * hh * s.astype(np.float64)) for hh, s in zip(h, sal)])
    v = np.array([np.sum(area * hh) for hh in h])
    return t, ts, m, v, sal, x


def check_salt_channel(r, run, base):
    """A uniform 30 ppt field with 30 ppt at both boundaries is an exact solution of every step's
    system, whatever the flow: only the arithmetic moves it. Every cell whose source is its storage
    alone stays at 30 to the bit. The inflow cells' source adds the boundary face's 30 ppt to the
    storage's and their sink the face's coefficient, two sums rounded apart, so their correction
    can be a unit in the last place (1.9e-6 ppt) and the flow carries it a cell or two on. It does
    not build up: each step the inflow face pulls the cell back towards 30 with a weight
    a / (A h1 / dt + a) of about a third here (a = 64 m^2/s of inflow against 140 of storage), so
    the rounding of one step stands about three times over at most; the tolerance is 4 ULP (the
    run shows 0 to 2). A tolerance of 1e-6 ppt would be below the float spacing at 30: it is the
    exact value or nothing."""
    t, sal = dataset(os.path.join(run, base + "_salt.h5"), "Salinity")
    r.line("outputs written (0 to 1 h every 0.1 h)", 11, len(t), 0)
    worst = max(float(np.max(np.abs(s[s != NULL] - 30.0))) for s in sal)
    r.line("max |S - 30| over 100 steps (ppt)", 0.0, worst, 4 * ULP30)


def check_salt_seiche(r, run, base):
    """A closed basin keeps its salt: sum(A h S) changes only by what the flow's continuity and the
    arithmetic allow. The volume the flow keeps is shown beside it (the pressure correction holds
    it to round-off). The transport drops the storage change by the continuity of each cell, so
    what continuity leaves undone there moves the content, and the written salinities are rounded
    to floats: 1e-6 of it over the 360 steps (the run shows 2e-9; 9e-8 while every step's
    salinities were rounded, see salt_kept). Upwind-type coefficients make each
    converged value a weighted mean of its neighbours' and its last: away from the front the two
    waters keep 30 and 34 to the bit, and at the front only a correction's rounding could pass
    them, by a unit in the last place or two; the bounds allow 1e-5 (2.6 ULP at 34)."""
    t, ts, m, v, sal, _ = salt_content(run, base)
    r.line("outputs written (0 to 1 h every 0.1 h)", 11, len(ts), 0)
    r.line("volume drift, relative, worst output", 0.0, float(np.max(np.abs(v / v[0] - 1.0))), 1e-9)
    r.line("salt content drift, relative, worst output", 0.0, float(np.max(np.abs(m / m[0] - 1.0))), 1e-6)
    lo, hi = float(min(s.min() for s in sal)), float(max(s.max() for s in sal))
    r.line("lowest salinity (>= 30)", 30.0, lo, 1e-5, ok=lo >= 30.0 - 1e-5)
    r.line("highest salinity (<= 34)", 34.0, hi, 1e-5, ok=hi <= 34.0 + 1e-5)
    # The front moves and mixes: cells between the two waters after an hour.
    mixed = int(np.sum((sal[-1] > 30.01) & (sal[-1] < 33.99)))
    r.line("cells between 30 and 34 after 1 h (at least 6)", 6, mixed, 0, ok=mixed >= 6)


def check_salt_diffusion(r, run, base):
    """Still water, constant eddy viscosity 1 m^2/s and Schmidt number 2: K = 0.5 m^2/s, and a
    30|34 step at x = 500 m becomes 32 + 2 erf((x - 500) / (2 sqrt(K t))). With 10 m cells and
    K dt / dx^2 = 0.3 the backward-Euler, second-order-in-space answer lies within a few
    thousandths of a ppt; the tolerance is 2 % of the 4 ppt step (0.08 ppt). The walls are 500 m
    from the step, 4 diffusion lengths at 2 h, so the basin is infinite for this answer."""
    K = 1.0 / 2.0
    t, ts, m, v, sal, x = salt_content(run, base)
    r.line("outputs written (0, 1, 2 h)", 3, len(ts), 0)
    for k in range(1, len(ts)):
        sec = ts[k] * 3600.0
        want = np.array([32.0 + 2.0 * math.erf((xx - 500.0) / (2.0 * math.sqrt(K * sec))) for xx in x])
        r.line("max |S - erf profile| at %g h (ppt)" % ts[k], 0.0, float(np.max(np.abs(sal[k] - want))), 0.08)
    # Still water: the content moves only by the rounding of the written salinities, half a unit
    # in the last place (1.9e-6 ppt) with either sign; 1e-6 of the content over the 120 steps (the
    # run shows 4e-10; 9e-8 while every step's salinities were rounded, see salt_kept).
    r.line("salt content drift, relative", 0.0, float(abs(m[-1] / m[0] - 1.0)), 1e-6)


def check_salt_kept(r, run, base):
    """The salt of a closed basin over a thousand steps and more, moving (a seiche carrying a
    30|34 ppt front) or still (the front diffusing): sum(A h S) at every output against its start,
    1e-7. The salt the model holds is kept to the rounding of doubles (each face's transfer is
    given to one cell as it is taken from the other, and the parts of the salinities below the
    float's resolution are carried); what is written is each salinity rounded to a float, half a
    unit in the last place (6e-8 of 32 ppt) at the very worst and, with signs that vary, far less
    in the sum (measured 1.5e-9), and the seiche's volume moves by 3e-10. Rounding the salinities
    at every step instead drifts steadily: 4.3e-6 over the 1200 still steps, 1e-6 over the
    seiche's hours. The front must have spread, so that salt moved between the cells."""
    t, ts, m, v, sal, _ = salt_content(run, base)
    dt = None
    with open(os.path.join(run, base + ".tavcards")) as f:
        for line in f:
            if line.split()[:1] == ["HYDRO_TIMESTEP"]:
                dt = float(line.split()[1])
    steps = int(round(ts[-1] * 3600.0 / dt))
    r.line("steps (at least 1000)", 1000, steps, 0, ok=steps >= 1000)
    r.line("volume drift, relative, worst output", 0.0, float(np.max(np.abs(v / v[0] - 1.0))), 1e-8)
    r.line("salt content drift, relative, worst output", 0.0, float(np.max(np.abs(m / m[0] - 1.0))), 1e-7)
    mixed = int(np.sum((sal[-1] > 30.01) & (sal[-1] < 33.99)))
    r.line("cells between 30 and 34 at the end (at least 6)", 6, mixed, 0, ok=mixed >= 6)


def check_salt_fill(r, run, base):
    """Fresh water filled through a flux boundary with 30 ppt water: the salt in the basin is 30
    ppt times the water that entered (no mixing terms, so nothing diffuses across the inflow
    face). Here the salt changes quickly, and each step's iterations stop once the normalised
    residual is below 1e-5 ppt per cell: over 400 cells with diagonals near 90 m^2/s that leaves
    up to 1e-4 of a step's inflow unbalanced, and successive steps cancel most of it. The run
    keeps the salt to 1.2e-5 of the inflow; the tolerance is 5e-5. The continuity the flow leaves
    adds 1e-8. Against the sum of r(t_n) Q dt the flow's own volume error (1e-4 in "fill") adds to
    it."""
    Q, dt, dur = 100.0, 60.0, 1.0
    t, ts, m, v, sal, _ = salt_content(run, base)
    n = int(round(t[-1] * 3600.0 / dt))
    gained = sum(ramp(j * dt / 3600.0, dur, dt / 3600.0) * Q * dt for j in range(1, n + 1))
    r.line("salt vs 30 ppt x volume gained (kg)", 30.0 * (v[-1] - v[0]), float(m[-1] - m[0]),
           5e-5 * 30.0 * (v[-1] - v[0]))
    r.line("salt vs 30 ppt x sum r Q dt (kg)", 30.0 * gained, float(m[-1] - m[0]), 1e-4 * 30.0 * gained)
    worst = max(float(np.max(s[s != NULL])) for s in sal)
    r.line("highest salinity (<= 30)", 30.0, worst, 1e-5, ok=worst <= 30.0 + 1e-5)


def check_salt_beach3(r, run, base):
    """The beach of 30 x 4 cells under a tide of 0.8 m and 1 h bringing water of 35 ppt over water of
    20 ppt, with the three-level scheme: transport without sources keeps every salinity between
    the least and the largest it is given (20 and 35 ppt). The salinity remainders, and the last
    iterates' residuals, move a cell's value by far less than 1e-4 ppt, the tolerance. The tide
    floods and dries the upper beach: cells change between wet and dry (so that the resumed run of
    the LEGS check meets them)."""
    _, sal = dataset(os.path.join(run, base + "_salt.h5"), "Salinity")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    wet = sal != NULL
    lo, hi = float(np.min(sal[wet])), float(np.max(sal[wet]))
    r.line("lowest salinity (>= 20 ppt)", 20.0, lo, 1e-4, ok=lo >= 20.0 - 1e-4)
    r.line("highest salinity (<= 35 ppt)", 35.0, hi, 1e-4, ok=hi <= 35.0 + 1e-4)
    changes = int(np.sum((eta[1:] == NULL) != (eta[:-1] == NULL)))
    r.line("wet/dry changes between outputs (some)", 1, changes, 0, ok=changes > 0)


def check_sed_beach3(r, run, base):
    """The beach of salt_beach3 with sand of 0.2 mm instead of salt, three-level scheme: the
    concentrations stay finite and at least 0, the bed moves (by far less than its depth: 5 cm at
    most over 3 h of a 0.5 m/s current), and cells change between wet and dry."""
    _, conc = dataset(os.path.join(run, base + "_sed.h5"), "Concentration")
    _, dz = dataset(os.path.join(run, base + "_morph.h5"), "Morphology_Change")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    c = conc[conc != NULL]
    r.line("concentrations finite and >= 0 (kg/m^3)", 0.0, float(np.min(c)), 0.0,
           ok=bool(np.all(np.isfinite(c))) and float(np.min(c)) >= 0.0)
    moved = float(np.max(np.abs(dz[dz != NULL])))
    r.line("largest bed change (m, above 0, below 0.05)", 0.0, moved, 0.05, ok=0.0 < moved < 0.05)
    changes = int(np.sum((eta[1:] == NULL) != (eta[:-1] == NULL)))
    r.line("wet/dry changes between outputs (some)", 1, changes, 0, ok=changes > 0)


# ---- Quasi-3D ----------------------------------------------------------------------------------


def check_tidal_q3d(r, run, base, ref):
    """The tidal channel with the quasi-3D mode on and QUASI3D_TO_FLOW OFF, against the same
    channel without the mode (the reference run, tidal.tavcards). The coefficients are evaluated
    in every outer iteration and written, but act on nothing, so every level must be the
    reference's bit for bit: the tolerance is 0, since a dispersion force leaking into the
    momentum sources, or an evaluation that wrote into the flow state, would move the levels of
    a 96 h run by far more than one ulp. The observation series must be the same text.
    The coefficients go with the currents at every velocity output; a wet cell holds a finite
    value, and the tide's current makes some of them non-zero."""
    t, e = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    rdir, rbase = os.path.split(ref)
    tr, er = dataset(os.path.join(rdir, rbase + "_wse.h5"), "Water_Elevation")
    r.line("level outputs, as the reference run", len(tr), len(t), 0, ok=np.array_equal(t, tr))
    same = e.shape == er.shape and np.array_equal(e, er)
    worst = float(np.max(np.abs(e - er))) if e.shape == er.shape else math.inf
    r.line("levels vs the run without the mode (bit-identical)", 0.0, worst, 0.0, ok=same)
    with open(os.path.join(run, base + "_eta.txt")) as a, open(ref + "_eta.txt") as b:
        r.line("observed levels every 10 min, same text", 1, int(a.read() == b.read()), 0)
    tf, f = dataset(os.path.join(run, base + "_vel.h5"), "f3dxx")
    tv, _ = dataset(os.path.join(run, base + "_vel.h5"), "Current_Velocity")
    r.line("f3dxx outputs, one per velocity output", len(tv), len(tf), 0, ok=np.array_equal(tf, tv))
    wet = f != NULL
    r.line("f3dxx finite at every wet cell", 1, int(np.isfinite(f[wet]).all()), 0)
    r.line("f3dxx non-zero somewhere (largest, m^3/s^2)", 0.0, float(np.max(np.abs(f[wet]))), 0.0,
           ok=bool(np.max(np.abs(f[wet])) > 0.0))


def velpro(path):
    """The records of a quasi-3D profile file: time (h), kind, and the values after them."""
    recs = []
    with open(path) as f:
        for line in f:
            if line.startswith("%") or not line.strip():
                continue
            w = line.split()
            recs.append((float(w[0]), int(w[1]), np.array([float(v) for v in w[2:]])))
    return recs


def check_channel_q3d(r, run, base):
    """The Manning channel (n 0.025, q = 1.27 m^2/s: normal depth 2 m, 0.635 m/s) with the
    quasi-3D mode on and QUASI3D_TO_FLOW OFF, its flow as in check_channel. At cell 300, mid
    channel, after 12 h:

    - the profile record (kind 1, logarithmic) reports zb = exp(-1 - 0.4/sqrt(Cd)), Cd = 9.81 n^2
      / h^(1/3) the Manning drag of the cell's depth (1.19e-3 at 2 m); the record holds five
      digits (5e-5) and the friction of the last iteration's depth differs by far less, so 2e-4;
    - u at every height sigma >= 0.05 (the station heights j/51 and the output layers) follows
      the law of the wall u = (u*/0.4) ln(sigma/zb), u* = sqrt(Cd) U, U the cell's speed, within
      1 %: the profile's bottom part is that law exactly (1 + ln zb = -0.4/sqrt(Cd)); what moves
      it is the surface layer driven by the air at rest over the moving water (the relative wind
      -U over a surface roughness of 5e-7 of the depth), which adds +0.4 % at sigma 0.05 and
      -0.65 % at 0.98. The same law with the Manning values h 2 m, U 0.635 m/s (0.669 m/s at
      sigma 0.5) holds to 1 % as well: the cell's depth and speed are within 0.3 % of them;
    - the mean over the 50 heights is the cell's speed within 2 %: the points j/51 sample the
      log singularity at the bed, which lifts the mean by 0.66 %;
    - the layer datasets' magnitudes are their vectors' lengths (float rounding, 1e-6 relative);
    - f3dxx at the cell is h times the depth integral of the square of the profile's deviation,
      the closed form of the logarithmic family with the record's zb, zs and relative wind, within
      1e-3 (five-digit record values); f3dxy and f3dyy are those of a current without a y part
      (below 1e-3 of f3dxx)."""
    check_channel(r, run, base)
    n, S, Q, B = 0.025, 1e-4, 253.984, 200.0
    h_n = (Q / B * n / math.sqrt(S)) ** 0.6
    U_n = Q / (B * h_n)
    cell = 300
    recs = velpro(os.path.join(run, base + "_velpro.txt"))
    r.line("profile records, one per hour (0..12 h)", 13, len(recs), 0)
    t, kind, v = recs[-1]
    r.line("last record at 12 h", 12.0, t, 1e-3)
    r.line("profile kind (1: logarithmic)", 1, kind, 0)
    h, u, vv, us, vs, du, dv, Tx, Ty, Wx, Wy, zb, zs, kappa, nut, nub, Sl = v[:17]
    pairs = v[17:].reshape(-1, 2)
    nz = len(pairs)
    r.line("station points (pairs of u, v)", 50, nz, 0)
    Cd = G * n * n / h ** (1.0 / 3.0)
    zb_law = math.exp(-1.0 - 0.4 / math.sqrt(Cd))
    r.line("zb = exp(-1 - 0.4/sqrt(Cd))", zb_law, zb, 2e-4 * zb_law)
    U = math.hypot(du, dv)
    r.line("depth-mean current du (m/s) is the cell's u", u - us, du, 1e-4)
    sig = np.arange(1, nz + 1) / (nz + 1.0)

    def law(s, cd, speed):
        zb0 = math.exp(-1.0 - 0.4 / math.sqrt(cd))
        return math.sqrt(cd) * speed / 0.4 * np.log(s / zb0)

    up = sig >= 0.05
    want = law(sig[up], Cd, U)
    worst = float(np.max(np.abs(pairs[up, 0] / want - 1.0)))
    r.line("profile u vs the law of the wall, sigma >= 0.05", 0.0, worst, 0.01)
    j = int(np.argmin(np.abs(sig - 0.5)))
    Cd_n = G * n * n / h_n ** (1.0 / 3.0)
    at = float(law(np.array([sig[j]]), Cd_n, U_n)[0])
    r.line("u at sigma %.3f vs the law for h 2 m, U 0.635 (m/s)" % sig[j], at, float(pairs[j, 0]), 0.01 * at)
    r.line("profile v, largest |v| (m/s)", 0.0, float(np.max(np.abs(pairs[:, 1]))), 1e-3 * U)
    speed = math.hypot(u, vv)
    r.line("mean of the profile vs the cell's speed (m/s)", speed, float(np.mean(pairs[:, 0])), 0.02 * speed)

    # The output layers at the same cell.
    vel = os.path.join(run, base + "_vel.h5")
    _, eta = dataset(os.path.join(run, base + "_wse.h5"), "Water_Elevation")
    area, zbed, _, _ = read_tel(os.path.join(run, base + ".tel"))
    hc = float(eta[-1][cell - 1] - zbed[cell - 1])
    _, cv = dataset(vel, "Current_Velocity")
    Uc = float(np.hypot(*cv[-1][cell - 1]))
    Cdc = G * n * n / hc ** (1.0 / 3.0)
    worst_law, worst_mag = 0.0, 0.0
    for k in range(1, 11):
        s = min(max((k - 1) / 9.0, 0.02), 0.98)
        _, lay = dataset(vel, "Current_Velocity_Lay%d" % k)
        _, mag = dataset(vel, "Current_Velocity_Lay%d_mag" % k)
        lu, lv = lay[-1][cell - 1]
        worst_mag = max(worst_mag, abs(mag[-1][cell - 1] / math.hypot(lu, lv) - 1.0))
        if s >= 0.05:
            worst_law = max(worst_law, abs(lu / float(law(np.array([s]), Cdc, Uc)[0]) - 1.0))
    r.line("layers 2..10 u vs the law of the wall", 0.0, worst_law, 0.01)
    r.line("layer magnitudes vs their vectors", 0.0, worst_mag, 1e-6)

    _, fxx = dataset(vel, "f3dxx")
    _, fxy = dataset(vel, "f3dxy")
    _, fyy = dataset(vel, "f3dyy")
    K, cw = math.pi ** 2 / 6.0 - 1.0, 0.034921516
    E, F = 1.0 + math.log(zb), 1.0 + math.log(zs)
    Cx = cw * Wx
    want = h * (du * du / E ** 2 + Tx * Tx / 3.0 + Cx * Cx / F ** 2 - du * Tx / E - Cx * Tx / F
                + 2.0 * K * du * Cx / (E * F))
    got = float(fxx[-1][cell - 1])
    r.line("f3dxx at the cell vs h int u'^2 (m^3/s^2)", want, got, 1e-3 * abs(want))
    r.line("f3dxy, f3dyy at the cell, largest |.| (m^3/s^2)", 0.0,
           float(max(abs(fxy[-1][cell - 1]), abs(fyy[-1][cell - 1]))), 1e-3 * abs(want))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("check")
    p.add_argument("dirs", nargs="+")
    p.add_argument("--at", type=float, default=0.0)
    p.add_argument("--label", default="")
    p.add_argument("--exact", action="store_true")
    p.add_argument("--summary", default="")
    p.add_argument("--ref", default="", help="a reference run: its directory and base name")
    a = p.parse_args()
    *dirs, base = a.dirs
    r = Report(a.label or base, a.summary)
    if a.check == "threads":
        check_threads(r, dirs[0], dirs[1], base, a.exact)
    elif a.check == "hotstart":
        r.case = a.label or base + " hot start"
        check_hotstart(r, dirs[0], dirs[1], base, a.at, a.exact)
    elif a.ref:
        globals()["check_" + a.check](r, dirs[0], base, a.ref)
    else:
        globals()["check_" + a.check](r, dirs[0], base)
    return r.close()


if __name__ == "__main__":
    sys.exit(main())
