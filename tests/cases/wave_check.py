"""Helpers of the wave cases' checkers: the grid and depths of a case's depth file, the datasets
of its OLVA output as (row, column) arrays, linear wave theory, the model's explicit wave number
and its breaking limit, and a fault list that ends the checker with status 1.

Values read from the OLVA file are the single-precision values the model wrote; theory is in
double precision with g = 9.806 (the wave model's gravity)."""
import math
import os
import shutil
import subprocess
import sys

import h5py
import numpy as np

G = 9.806


class Faults:
    """Collects failed checks; report() prints them and exits 1 when there is one."""

    def __init__(self):
        self.faults = []

    def expect(self, ok, what):
        if not ok:
            self.faults.append(what)
        return ok

    def report(self):
        for f in self.faults:
            print("FAULT: " + f)
        if self.faults:
            sys.exit(1)
        print("all checks passed")


def read_depths(path):
    """NI, NJ, dx and the depths (NJ, NI) of a depth file (rows j = NJ..1 in the file)."""
    with open(path) as f:
        head = f.readline().split()
        ni, nj, dx = int(head[0]), int(head[1]), float(head[2])
        values = np.array(f.read().split(), dtype=float)
    return ni, nj, dx, values[: ni * nj].reshape(nj, ni)[::-1, :]


def open_case(work):
    """NI, NJ, dx, the depths (NJ, NI) and a reader of the scalar or vector datasets of a case's
    OLVA output (each as (NJ, NI) or (NJ, NI, 2))."""
    ni, nj, dx, depth = read_depths(os.path.join(work, "case.dep"))
    out = os.path.join(work, "case_out.h5")
    return ni, nj, dx, depth, lambda name: grid_values(dataset(out, name), ni, nj)


def dataset(path, name, step=0):
    """One time step of a dataset of the wave OLVA file as (NJ, NI) (scalar) or (NJ, NI, 2)."""
    with h5py.File(path, "r") as f:
        v = np.asarray(f["Dataset/" + name + "/Values"][step])
    return v


def grid_values(v, ni, nj):
    return v.reshape(nj, ni) if v.size == ni * nj else v.reshape(nj, ni, 2)


def exact_k(T, h):
    """Wave number of linear theory (rad/m) for period T (s) in depth h (m)."""
    om = 2.0 * math.pi / T
    k = om * om / G
    for _ in range(100):
        f = G * k * math.tanh(k * h) - om * om
        fp = G * math.tanh(k * h) + G * k * h / math.cosh(k * h) ** 2
        k -= f / fp
    return k


def group_velocity(T, h):
    k = exact_k(T, h)
    return (0.5 + k * h / math.sinh(2.0 * k * h)) * (2.0 * math.pi / T) / k


def explicit_k(T, h):
    """The model's explicit wave number without current: kh0 / h."""
    om = 2.0 * math.pi / T
    x = om * math.sqrt(h / G)
    return (om * om * h / G) / (1.0 - math.exp(-(x ** 2.5))) ** 0.4 / h


def wave_hmax(h, k):
    """The model's largest wave height of wave number k in depth h (the breaking limit)."""
    x = k * h
    gamma = 0.76 * x + 0.29
    return 0.88 / max(k, 1e-6) * math.tanh(gamma * x / 0.88)


def column_of_depth(depth_row, d):
    """The column whose depth is d (to 1e-4 m) on a beach whose depth changes along the row."""
    i = int(np.argmin(np.abs(depth_row - d)))
    if abs(depth_row[i] - d) > 1e-4:
        raise ValueError("no column of depth %g" % d)
    return i


def at_depth(values_row, depth_row, d):
    """A row's value where its depth is d, linear between the two cells around it (the depth
    falls along the row)."""
    return float(np.interp(d, depth_row[::-1], values_row[::-1]))


def run_variant(work, exe, name, options, files=None, structures=True):
    """Runs tav2d on a copy of the case's inputs in work/name whose options file holds
    `options` as its first line and whose other inputs are replaced by `files` (name: text); the
    structure file case.struct goes with them where the case has one and `structures` is set.
    The copy's folder."""
    dst = os.path.join(work, name)
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    inputs = ["case.sim", "case.opt", "case.dep", "case.spc"]
    if structures and os.path.exists(os.path.join(work, "case.struct")):
        inputs.append("case.struct")
    for f in inputs:
        shutil.copy(os.path.join(work, f), dst)
    with open(os.path.join(dst, "case.opt")) as f:
        rest = f.read().split("\n", 1)[1]
    with open(os.path.join(dst, "case.opt"), "w") as f:
        f.write(options + "\n" + rest)
    for f, text in (files or {}).items():
        with open(os.path.join(dst, f), "w") as out:
            out.write(text)
    with open(os.path.join(dst, "console.txt"), "w") as out:
        status = subprocess.call([exe, "case.sim"], cwd=dst, stdin=subprocess.DEVNULL, stdout=out, stderr=out)
    if status != 0:
        raise RuntimeError("tav2d ended with status %d in %s" % (status, dst))
    return dst


def option_names():
    """The options of the options file's first line, in their order."""
    return ("iprp icur ibk irs kout ibnd iwet ibf iark iarkr akap bf ark arkr iwvbk nonln igrav irunup imud "
            "iwnd isolv iolva iproc iview iroll").split()


def read_text_field(path, ni, nj):
    """Heights, periods and directions of the first record of a text field file (the wave field,
    "total.wav", "swell.wav", "sea.wav"), each (NJ, NI): a header line, a stamp line, then per
    field the rows j = NJ..1, each over lines of 16 values."""
    with open(path) as f:
        lines = f.read().split("\n")
    per_row = -(-ni // 16)
    pos, fields = 2, []
    for _ in range(3):
        rows = []
        for _ in range(nj):
            row = []
            for _ in range(per_row):
                row += [float(x) for x in lines[pos].split()]
                pos += 1
            rows.append(row)
        fields.append(np.array(rows)[::-1, :])
    return fields


def options_line(work):
    with open(os.path.join(work, "case.opt")) as f:
        return f.readline().split()


def depth_file(depths, dx):
    """The text of a depth file of square cells dx (m) holding depths (NJ, NI): its header
    "NI NJ dx", then the rows j = NJ..1."""
    nj, ni = depths.shape
    lines = ["%d %d %g" % (ni, nj, dx)]
    for j in range(nj - 1, -1, -1):
        lines.append(" ".join("%g" % d for d in depths[j]))
    return "\n".join(lines) + "\n"


def beach_depths(ni, nj, d0, slope, dx):
    """Depths (NJ, NI) of a plane beach from d0 at column 1 falling by slope per metre along the
    march, the same in every row (rounded to 1e-6 m so the file holds them exactly)."""
    row = np.round(d0 - slope * dx * np.arange(ni), 6)
    return np.tile(row, (nj, 1))


def single_bin_spectrum(T, hm0, nd, bin_):
    """The text of a spectrum file of one record: three frequencies 1/T - 0.01, 1/T, 1/T + 0.01
    over nd direction bins (width pi/(nd + 1)), all of the energy of a sea of height hm0 in the
    middle frequency and direction bin `bin_` (bin nd//2 + 1 travels along the march, each bin
    further turns by the bin width)."""
    f = 1.0 / T
    dtheta = math.pi / (nd + 1)
    density = hm0 * hm0 / (16.0 * 0.01 * dtheta)
    lines = ["3 %d" % nd, "%.6g %.6g %.6g" % (f - 0.01, f, f + 0.01), "1 0.0 0.0 %.6g 0.0" % f]
    for k in range(3):
        values = ["0"] * nd
        if k == 1:
            values[bin_ - 1] = "%.6g" % density
        lines.append(" ".join(values))
    return "\n".join(lines) + "\n"


def snell_direction(T, h0, theta0, h, wavenumber=exact_k):
    """Direction (degrees) in depth h of a wave of period T travelling at theta0 (degrees) in
    depth h0 over straight parallel contours: sin(theta)/c constant, c from linear theory (or
    from the given wave number of T and h)."""
    return math.degrees(math.asin(math.sin(math.radians(theta0)) * wavenumber(T, h0) / wavenumber(T, h)))
