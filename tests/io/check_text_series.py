"""Cross-checks the text series of a run against its OLVA datasets, with h5py and regexes only.

usage: check_text_series.py DIR BASE ANGLE POINTCELLS
  DIR/BASE_wse.h5 and DIR/BASE_vel.h5 hold "Simulation/Water_Elevation" and
  "Simulation/Current_Velocity" on a fully active grid (point k = cell k). Checked:
  - observation files BASE_eta.txt, BASE_u.txt, BASE_v.txt: layout, and every value equal to the
    OLVA value of the header's cell at the same time (5 significant digits);
  - save-point files BASE_eta.sp and BASE_uv.sp of the points in cells POINTCELLS (comma list):
    layout, eta, and uv = R(ANGLE) (u, v) in global axes;
  - BASE.spx: its file lines are 200 characters and name existing ".sp" files;
  - BASE_eta.dat: one block per OLVA time, row k = cell k.
Prints "ok" and exits 0, or prints the first difference and exits 1.
"""
import math
import os
import re
import sys

import h5py
import numpy as np

TIME = re.compile(r"^ [ \d.-]{10}")
VALUE = re.compile(r" ([ -]\d\.\d{4}E[+-]\d\d)")


def fail(msg):
    print(msg)
    sys.exit(1)


def close(a, b):
    return abs(a - b) <= 5e-5 * max(abs(a), abs(b), 1e-30) + 1e-30


def olva(path, name):
    with h5py.File(path, "r") as f:
        g = f["Simulation/" + name]
        return g["Times"][()], g["Values"][()]


def step_of(times, t):
    k = int(np.argmin(np.abs(times - t)))
    if abs(times[k] - t) > 6e-5:
        fail("time %r has no OLVA step" % t)
    return k


def records(lines, nvalues):
    """(time, values) of the data lines; continuation lines carry values only."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not TIME.match(line):
            fail("bad data line: %r" % line)
        rest = line[11:]
        vals = VALUE.findall(rest)
        if "".join(" " + v for v in vals) != rest or len(vals) > 255:
            fail("bad values: %r" % line)
        i += 1
        while len(vals) < nvalues:
            more = VALUE.findall(lines[i])
            if "".join(" " + v for v in more) != lines[i]:
                fail("bad continuation: %r" % lines[i])
            vals += more
            i += 1
        out.append((float(line[1:11]), [float(v) for v in vals]))
    return out


def read(path):
    with open(path) as f:
        return f.read().split("\n")[:-1]


def main():
    d, base, angle = sys.argv[1], sys.argv[2], float(sys.argv[3])
    points = [int(c) for c in sys.argv[4].split(",")]
    pre = os.path.join(d, base)
    te, eta = olva(pre + "_wse.h5", "Water_Elevation")
    tv, vel = olva(pre + "_vel.h5", "Current_Velocity")
    fields = {"eta": (te, eta), "u": (tv, vel[:, :, 0]), "v": (tv, vel[:, :, 1])}

    for var, (times, values) in fields.items():
        lines = read(pre + "_%s.txt" % var)
        if not lines[0].startswith("% time(hrs)"):
            fail("no header in %s.txt" % var)
        cells = [int(lines[0][11 + 10 * k:21 + 10 * k]) for k in range((len(lines[0]) - 11) // 10)]
        for t, vals in records(lines[1:], len(cells)):
            k = step_of(times, t)
            for c, v in zip(cells, vals):
                if values[k, c - 1] != -999.0 and not close(v, float(values[k, c - 1])):
                    fail("%s.txt at %r cell %d: %r, OLVA %r" % (var, t, c, v, values[k, c - 1]))

    a = angle * 0.017453292
    for var in ("eta", "uv"):
        lines = read(pre + "_%s.sp" % var)
        npts = int(lines[9][20:])
        begin = lines.index("SCALAR_TS_BEGIN" if var == "eta" else "VECTOR_TS_BEGIN    !Global space")
        ncomp = 1 if var == "eta" else 2
        for t, vals in records(lines[begin + 1:], npts * ncomp):
            for p, c in enumerate(points):
                if var == "eta":
                    k = step_of(te, t)
                    want = [float(eta[k, c - 1])]
                else:
                    k = step_of(tv, t)
                    u, v = float(vel[k, c - 1, 0]), float(vel[k, c - 1, 1])
                    want = [math.cos(a) * u - math.sin(a) * v, math.sin(a) * u + math.cos(a) * v]
                got = vals[p * ncomp:(p + 1) * ncomp]
                if not all(close(g, w) or abs(g - w) < 1e-6 for g, w in zip(got, want)):
                    fail("%s.sp at %r point %d: %r, expected %r" % (var, t, p + 1, got, want))

    spx = read(pre + ".spx")
    if spx[0] != "TAV_FLOW_SAVE_PTS_FILENAMES" or not spx[1].startswith("SAVE_POINT_LABEL    \""):
        fail("bad .spx head")
    for line in spx[2:]:
        if len(line) != 200 or not line.rstrip().endswith(".sp") or not os.path.exists(line.rstrip()):
            fail("bad .spx line %r" % line)

    blocks = []
    for line in read(pre + "_eta.dat"):
        if line.startswith("TS "):
            blocks.append((float(line.split()[2]), []))
        elif blocks and line != "ENDDS":
            blocks[-1][1].append(float(line))
    if [b[0] for b in blocks] != [round(float(t), 4) for t in te]:
        fail("eta.dat times %r, OLVA %r" % ([b[0] for b in blocks], list(te)))
    for k, (t, rows) in enumerate(blocks):
        for c, v in enumerate(rows):
            if eta[k, c] != -999.0 and not close(v, float(eta[k, c])):
                fail("eta.dat at %r cell %d: %r, OLVA %r" % (t, c + 1, v, eta[k, c]))
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
