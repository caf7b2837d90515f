"""Reads back every output path of the steered run and compares it with the run's own datasets.

usage: check.py RUN_DIR FAIL_DIR BASE
RUN_DIR holds the run that ends normally, FAIL_DIR the one stopped as divergent at its first step.
Prints one line per check and exits 1 on any fault.

- Wave datasets (_wave.h5) at 0, 0.25 and 0.5 h; the waves have reached the cells (height up to
  about 1 m, none on the dry beach).
- Wave-induced sediment transport (_sed.h5): "Wave_Sed_Trans_Onshore" q at every output time,
  somewhere non-zero in the surf zone, and "Wave_Sed_Trans" equal to q along the wave direction
  (the height vector over the height), to float rounding; both in the unit of
  "Total_Sediment_Transport", whose wave part they are.
- Tecplot: the snapshot (last even step, the 0.5 h output) and every 12th step of the history
  file carry the seven wave variables; at 0.5 h each equals its dataset at the wet cells (the
  direction through the height vector), exactly as written (shortest-exact floats).
- Save points: "height", "period", "hgt-vec", "diss" files listed by the .spx file, a line every
  0.25 h, equal to the datasets at each point's nearest cell to the 5 significant digits of the
  ES11.4 layout.
- Debug datasets (_diag.h5 of the failing run): the five wave datasets beside the flow ones, one
  step each, consistent with each other (|height vector| = height, |forcing| = its magnitude);
  no bed diameters, which the one constant grain size of SEDIMENT_GRAIN_SIZE does not vary.
"""
import math
import os
import re
import sys

import h5py
import numpy as np

NULL = -999.0
faults = []


def check(what, ok, detail=""):
    print("%-70s %s%s" % (what, "PASS" if ok else "FAIL", "  " + detail if detail else ""))
    if not ok:
        faults.append(what)


def dataset(path, name):
    with h5py.File(path, "r") as f:
        g = f["Simulation/" + name]
        return np.array(g["Times"][:], dtype=np.float64), np.array(g["Values"][:])


def units(path, name):
    with h5py.File(path, "r") as f:
        u = np.atleast_1d(f["Simulation/" + name].attrs["DatasetUnits"])[0]
        return u.decode() if isinstance(u, bytes) else str(u)


def tecplot(path):
    """Zones of a Tecplot file: (time or None, {name: float32 array})."""
    with open(path) as f:
        lines = f.read().split("\n")
    zones, k = [], 0
    while k < len(lines):
        if not lines[k].startswith(" title="):
            k += 1
            continue
        k += 1
        header = ""
        while not lines[k].lstrip().startswith("zone"):
            header += lines[k]
            k += 1
        names = [n for n in re.split(r'[,"\s]+', header.replace("variables =", "")) if n]
        m = re.search(r't="([^"]*)"', lines[k])
        t = float(m.group(1)) if m else None
        n = int(lines[k + 1].split("=")[1])
        k += 2
        nums = []
        while len(nums) < n * len(names):
            nums += lines[k].split()
            k += 1
        a = np.array(nums, dtype=np.float32).reshape(len(names), n)
        zones.append((t, dict(zip(names, a))))
    return zones


def save_point_file(path):
    """Times and value rows of a save-point file, and its point coordinates."""
    with open(path) as f:
        lines = f.read().split("\n")
    xy = [tuple(float(v) for v in l.split()) for l in lines[lines.index("XY_BEGIN") + 1:lines.index("XY_END")]]
    start = next(i for i, l in enumerate(lines) if l.endswith("_TS_BEGIN") or "_TS_BEGIN " in l) + 1
    rows = [[float(v) for v in l.split()] for l in lines[start:] if l.strip()]
    return xy, np.array([r[0] for r in rows]), np.array([r[1:] for r in rows])


def wave_datasets(run, base):
    """The wave group at the output times; its fields by name."""
    wave = os.path.join(run, base + "_wave.h5")
    d = {}
    t, d["H"] = dataset(wave, "Wave_Height")
    for key, name in (("T", "Wave_Period"), ("Hv", "Wave_Height_Vec"), ("F", "Wave_Rad_Str"),
                      ("D", "Wave_Dissipation"), ("Ub", "Wave_Bot_Orb_Vel")):
        _, d[key] = dataset(wave, name)
    check("wave datasets at 0, 0.25, 0.5 h", list(t) == [0.0, 0.25, 0.5], str(list(t)))
    H = d["H"]
    wet = H[-1] != NULL
    check("waves on the cells at 0.5 h (0.5 to 1.2 m at the largest)", 0.5 < float(np.max(H[-1][wet])) < 1.2,
          "%.4f" % float(np.max(H[-1][wet])))
    check("no waves on the dry beach", int(np.sum(~wet)) > 0)
    return t, d


def wave_sediment_transport(run, base, t, H, Hv):
    """The wave-induced transport along the wave direction."""
    sed = os.path.join(run, base + "_sed.h5")
    tq, q = dataset(sed, "Wave_Sed_Trans_Onshore")
    _, qv = dataset(sed, "Wave_Sed_Trans")
    check("Wave_Sed_Trans_Onshore and Wave_Sed_Trans at every output time",
          list(tq) == list(t) and qv.shape[0] == len(t))
    total = units(sed, "Total_Sediment_Transport")
    for name in ("Wave_Sed_Trans_Onshore", "Wave_Sed_Trans"):
        u = units(sed, name)
        check("%s in the unit of Total_Sediment_Transport (kg/m/s)" % name, u == total == "kg/m/s",
              "%s against %s" % (u, total))
    for k in range(1, len(t)):
        w = (q[k] != NULL) & (H[k] != NULL) & (H[k] > 0.0)
        c = Hv[k][w, 0].astype(np.float64) / H[k][w]
        s = Hv[k][w, 1].astype(np.float64) / H[k][w]
        err = np.max(np.abs(qv[k][w, 0] - q[k][w] * c) + np.abs(qv[k][w, 1] - q[k][w] * s))
        scale = max(float(np.max(np.abs(q[k][w]))), 1e-30)
        check("Wave_Sed_Trans = q (cos, sin) at %.2f h" % t[k], err <= 1e-5 * scale, "%.3g of %.3g" % (err, scale))
        check("wave-induced transport in the surf zone at %.2f h" % t[k],
              bool(np.all(np.isfinite(q[k][w]))) and scale > 0.0, "max |q| %.3g" % scale)


def tecplot_files(run, base, H, T, Hv, F, D, Ub):
    """Every wave variable of both files equals its dataset at 0.5 h."""
    n = H.shape[1]
    wet = H[-1] != NULL
    names = ["wavestrx", "wavestry", "waveh", "wavet", "waveob", "waveangle", "wavediss"]
    snap = tecplot(os.path.join(run, base + "_tecplot.dat"))
    his = tecplot(os.path.join(run, base + "_tecplot.his"))
    check("snapshot: one zone", len(snap) == 1)
    check("history: a zone every 12th step (16 from 0 to 0.5 h)", len(his) == 16 and abs(his[-1][0] - 0.5) < 1e-6,
          "%d zones, last at %s" % (len(his), his[-1][0] if his else None))
    for label, zone, angle in (("snapshot", snap[-1][1], "waveangle"), ("history", his[-1][1], "wavangle")):
        present = all(v in zone for v in names[:5] + [angle, "wavediss"])
        check("%s: the seven wave variables" % label, present, "" if present else ",".join(sorted(zone)))
        if not present:
            continue
        want = {"wavestrx": F[-1][:, 0], "wavestry": F[-1][:, 1], "waveh": H[-1], "wavet": T[-1], "waveob": Ub[-1],
                "wavediss": D[-1]}
        for v, d in want.items():
            got = zone[v][:n]
            check("%s %s = its dataset at the wet cells" % (label, v), bool(np.array_equal(got[wet], d[wet])),
                  "max diff %.3g" % float(np.max(np.abs(got[wet] - d[wet]))))
        a = zone[angle][:n].astype(np.float64)
        w = wet & (H[-1] > 0.0)
        err = np.max(np.abs(np.cos(a[w]) * H[-1][w] - Hv[-1][w, 0]) + np.abs(np.sin(a[w]) * H[-1][w] - Hv[-1][w, 1]))
        check("%s %s along the height vector" % (label, angle), err < 1e-5, "%.3g" % err)
    return snap[-1][1]["x"][:n], snap[-1][1]["y"][:n]


def save_points(run, base, x, y, H, T, Hv, D):
    """The wave save points at their nearest cells (centres from the Tecplot file)."""
    with open(os.path.join(run, base + ".spx")) as f:
        listed = [l.strip() for l in f.read().split("\n")[2:] if l.strip()]
    vec = np.stack([Hv[:, :, 0], Hv[:, :, 1]], axis=2)
    for var, d, ncomp in (("height", H, 1), ("period", T, 1), ("hgt-vec", vec, 2), ("diss", D, 1)):
        path = os.path.join(run, base + "_" + var + ".sp")
        check("save point file %s listed" % var, path in listed or os.path.basename(path) in
              [os.path.basename(p) for p in listed])
        xy, ts, rows = save_point_file(path)
        check("save point %s: a line at 0, 0.25, 0.5 h" % var, list(ts) == [0.0, 0.25, 0.5], str(list(ts)))
        for p, (px, py) in enumerate(xy):
            c = int(np.argmin((x - px) ** 2 + (y - py) ** 2))
            for k in range(len(ts)):
                want = np.atleast_1d(d[k][c]).astype(np.float64)
                got = rows[k][p * ncomp:(p + 1) * ncomp]
                ok = bool(np.all(np.abs(got - want) <= 5e-5 * np.maximum(np.abs(want), 1e-30) + 1e-30))
                check("save point %d %s at %.2f h = dataset at cell %d" % (p + 1, var, ts[k], c + 1), ok,
                      "%s vs %s" % (got, want))


def debug_datasets(fail, base):
    """The wave datasets of the failing run's diagnostic file."""
    diag = os.path.join(fail, base + "_diag.h5")
    with h5py.File(diag, "r") as f:
        g = f["Simulation"]
        names = sorted(g.keys())
        steps = {k: len(g[k]["Times"]) for k in names}
    need = ["Wave_Height_Debug", "Wave_Period_Debug", "Wave_Height_Vec", "Wave_Rad_Stress_Debug",
            "Wave_Rad_Str_Mag_Debug"]
    missing = [k for k in need + ["Depth_Debug"] if k not in names]
    check("debug: the wave datasets beside the flow ones", not missing, "missing " + ",".join(missing) if missing else "")
    held = [k for k in ("D16", "D35", "D50", "D84", "D90") if k in names]
    check("debug: no bed diameters of one constant grain size", not held, ",".join(held))
    check("debug: one step in every dataset", set(steps.values()) == {1},
          ",".join("%s:%d" % (k, v) for k, v in steps.items() if v != 1))
    _, dh = dataset(diag, "Wave_Height_Debug")
    _, dt = dataset(diag, "Wave_Period_Debug")
    _, dv = dataset(diag, "Wave_Height_Vec")
    _, df = dataset(diag, "Wave_Rad_Stress_Debug")
    _, dm = dataset(diag, "Wave_Rad_Str_Mag_Debug")
    w = dh[0] != NULL
    check("debug: waves at the failing step (height up to about 1 m, periods of 8 s offshore)",
          0.5 < float(np.max(dh[0][w])) < 1.2 and abs(float(dt[0][w][0]) - 8.0) < 0.5,
          "%.4f, %.4f" % (float(np.max(dh[0][w])), float(dt[0][w][0])))
    err = np.max(np.abs(np.hypot(dv[0][w, 0], dv[0][w, 1]) - dh[0][w]))
    check("debug: |Wave_Height_Vec| = Wave_Height_Debug", err < 1e-5, "%.3g" % err)
    err = np.max(np.abs(np.hypot(df[0][w, 0], df[0][w, 1]) - dm[0][w]))
    check("debug: |Wave_Rad_Stress_Debug| = Wave_Rad_Str_Mag_Debug", err < 1e-6, "%.3g" % err)
    check("debug: no value that is not a number",
          all(bool(np.all(np.isfinite(a))) for a in (dh, dt, dv, df, dm)))


def guarded(what, f, *args):
    """Runs one part of the checks; a missing file or dataset is a fault of that part alone."""
    try:
        return f(*args)
    except (KeyError, OSError, ValueError, IndexError, StopIteration) as e:
        check(what, False, "%s: %s" % (type(e).__name__, e))
        return None


def main():
    run, fail, base = sys.argv[1], sys.argv[2], sys.argv[3]
    waves = guarded("wave datasets", wave_datasets, run, base)
    if waves:
        t, d = waves
        guarded("wave-induced sediment transport", wave_sediment_transport, run, base, t, d["H"], d["Hv"])
        xy = guarded("Tecplot files", tecplot_files, run, base, d["H"], d["T"], d["Hv"], d["F"], d["D"], d["Ub"])
        if xy:
            guarded("save points", save_points, run, base, xy[0], xy[1], d["H"], d["T"], d["Hv"], d["D"])
    guarded("debug datasets", debug_datasets, fail, base)
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
