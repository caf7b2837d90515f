"""Nesting through the real tav2d. The parent (40 x 21 cells of 10 m at (1000, 500), a 10 s wave
of 0.5 m over a beach whose slope grows along j, so that its three nest cells in column 30 see
different heights and directions) writes its nest records, its selected cells and "wave.pts";
two child runs read the parent's nest output back as their "nest.dat" (ibnd 2).

Checks, with the tolerance of each:
- the parent's nest records sit at the centres of their cells (to the F15.2 field), carry the
  cell's height and peak of the OLVA output (to the F8.3 / F8.4 fields), and their spectra hold
  that height (5 %: the re-binning onto the three input frequencies keeps what the march holds
  there); "nst.dat" holds the same records;
- the same outputs on four threads, to the byte;
- the selected lines and spectra headers carry the OLVA values of their cells (to their fields);
- every "wave.pts" point is the bilinear mean of the four cell centres around it (computed here
  from the OLVA fields, to the F7.2 / F7.1 fields);
- child A, whose seaward column runs through the nest cells: its incident height is the rms of
  the parent's nest heights (1e-3 m), its seaward rows at the nest points carry the points'
  heights (3 %: one column step of 10 m in the same depth) in the same order; the same on four
  threads to the bit;
- child B, turned by 20 degrees: "Child Grid total rotation bin(s) =" -4, and its waves keep
  their world direction (2.5 degrees, half a bin) instead of turning with the grid."""
import math
import os
import shutil
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
faults = wc.Faults()
ni, nj, dx, depth = wc.read_depths(os.path.join(work, "case.dep"))
out = os.path.join(work, "case_out.h5")
H, T, D = (wc.grid_values(wc.dataset(out, n), ni, nj) for n in ("Height", "Period", "Direction"))
X0, Y0 = 1000.0, 500.0
NEST = [(30, 3), (30, 11), (30, 19)]


def lines_of(path):
    with open(path) as f:
        return f.read().splitlines()


def nest_records(lines, nf0, nd0, skip):
    """The records after `skip` header lines: (header values, spectrum nf0 x nd0)."""
    per = -(-nd0 // 17)
    recs, k = [], skip
    while k < len(lines):
        head = [float(v) for v in lines[k].split()]
        k += 1
        vals = []
        for _ in range(nf0 * per):
            vals += [float(v) for v in lines[k].split()]
            k += 1
        recs.append((head, np.array(vals).reshape(nf0, nd0)))
    return recs


# ---- The parent's nest records.
nst = lines_of(os.path.join(work, "case.nst"))
nf0, nd0, inest = (int(float(v)) for v in nst[0].split()[:3])
freq0 = np.array([float(v) for v in nst[1].split()])
faults.expect((nf0, nd0, inest) == (3, 35, 3), "nest header %s" % nst[0])
head_lines = 1 + -(-nf0 // 5)
recs = nest_records(nst, nf0, nd0, head_lines)
faults.expect(len(recs) == 3, "%d nest records, 3 expected" % len(recs))
dfreq0 = np.gradient(freq0) if nf0 > 2 else np.full(nf0, freq0[1] - freq0[0])
dtheta = math.pi / (nd0 + 1)
heights = []
for (i, j), (head, spec) in zip(NEST, recs):
    x, y, h, fp = head[5], head[6], head[7], head[3]
    heights.append(h)
    hs = 4.0 * math.sqrt(dtheta * float((spec * dfreq0[:, None]).sum()))
    print("nest cell (%d, %d): X %.2f Y %.2f H %.3f (OLVA %.4f) spectrum Hs %.4f" % (i, j, x, y, h, H[j - 1, i - 1], hs))
    faults.expect(abs(x - (X0 + (i - 0.5) * dx)) < 0.006 and abs(y - (Y0 + (j - 0.5) * dx)) < 0.006,
                  "nest cell (%d, %d) at (%g, %g)" % (i, j, x, y))
    faults.expect(abs(h - H[j - 1, i - 1]) <= 0.0006, "nest cell (%d, %d): H %g, OLVA %g" % (i, j, h, H[j - 1, i - 1]))
    faults.expect(abs(fp - 1.0 / T[j - 1, i - 1]) <= 0.00006, "nest cell (%d, %d): peak %g" % (i, j, fp))
    faults.expect(abs(hs / h - 1.0) <= 0.05, "nest cell (%d, %d): spectrum Hs %.4f, H %.4f" % (i, j, hs, h))
faults.expect(heights[0] < heights[1] < heights[2], "nest heights %s do not grow with the slope" % heights)
faults.expect(lines_of(os.path.join(work, "nst.dat")) == nst[head_lines:], "nst.dat differs from the nest records")

# ---- Selected cells: the lines and the headers of their spectra.
sel = lines_of(os.path.join(work, "case.sel"))
faults.expect(len(sel) == 2, "%d selected lines, 2 expected" % len(sel))
obs = lines_of(os.path.join(work, "case.obs"))
for (i, j), line in zip([(20, 5), (30, 11)], sel):
    v = line.split()
    ok = (int(v[1]), int(v[2])) == (i, j) and abs(float(v[3]) - H[j - 1, i - 1]) <= 0.0006 and \
        abs(float(v[4]) - T[j - 1, i - 1]) <= 0.006 and abs(float(v[5]) - D[j - 1, i - 1]) <= 0.06
    faults.expect(ok, "selected line %r against OLVA H %g T %g D %g" % (line, H[j - 1, i - 1], T[j - 1, i - 1], D[j - 1, i - 1]))
spec_heads = [l.split() for l in obs if len(l.split()) == 5]
faults.expect([(int(s[1]), int(s[2]), int(s[3])) for s in spec_heads] == [(20, 5, 0), (30, 11, 0)],
              "selected spectra headers %s" % spec_heads)

# ---- "wave.pts": the bilinear mean of the four centres around each point.
pts = lines_of(os.path.join(work, "wave.pts"))
xc = (np.arange(ni) + 0.5) * dx
yc = (np.arange(nj) + 0.5) * dx
faults.expect(len(pts) == 7, "%d lines in wave.pts, 7 expected" % len(pts))
for line in pts[1:]:
    x, y, hp, tp, dp = (float(v) for v in line.split())
    u, v = x - X0, y - Y0
    f = int(np.searchsorted(xc, u)) - 1
    e = int(np.searchsorted(yc, v)) - 1
    w = {(f, e): abs((u - xc[f + 1]) * (v - yc[e + 1])), (f, e + 1): abs((u - xc[f + 1]) * (v - yc[e])),
         (f + 1, e): abs((u - xc[f]) * (v - yc[e + 1])), (f + 1, e + 1): abs((u - xc[f]) * (v - yc[e]))}
    W = sum(w.values())
    h = sum(wt * H[b, a] for (a, b), wt in w.items()) / W
    t = sum(wt * T[b, a] for (a, b), wt in w.items()) / W
    d = math.degrees(math.atan2(sum(wt * H[b, a] * math.sin(math.radians(D[b, a])) for (a, b), wt in w.items()),
                                sum(wt * H[b, a] * math.cos(math.radians(D[b, a])) for (a, b), wt in w.items())))
    faults.expect(abs(hp - h) <= 0.0051 and abs(tp - t) <= 0.051 and abs(dp - d) <= 0.051,
                  "wave.pts %r: bilinear H %.4f T %.3f D %.3f" % (line, h, t, d))


# ---- The parent on four threads: the same point outputs to the byte.
p4 = os.path.join(work, "parent4")
shutil.rmtree(p4, ignore_errors=True)
os.makedirs(p4)
for f in ("case.sim", "case.dep", "case.spc", "simgrid.dat"):
    shutil.copy(os.path.join(work, f), p4)
open(os.path.join(p4, "nst.dat"), "w").close()
opt = lines_of(os.path.join(work, "case.opt"))
v = opt[0].split()
v[22] = "4"
with open(os.path.join(p4, "case.opt"), "w") as f:
    f.write("\n".join([" ".join(v)] + opt[1:]) + "\n")
with open(os.path.join(p4, "console.txt"), "w") as o:
    faults.expect(subprocess.call([exe, "case.sim"], cwd=p4, stdin=subprocess.DEVNULL, stdout=o, stderr=o) == 0,
                  "the parent on four threads failed")
for f in ("case.nst", "nst.dat", "case.sel", "case.obs", "wave.pts"):
    same = lines_of(os.path.join(work, f)) == lines_of(os.path.join(p4, f))
    print("parent %-9s 1 and 4 threads identical: %s" % (f, same))
    faults.expect(same, "the parent's %s differs between 1 and 4 threads" % f)


# ---- The children.
def child(name, angle, iproc=1):
    dst = os.path.join(work, name)
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    shutil.copy(os.path.join(work, "case.nst"), os.path.join(dst, "nest.dat"))
    shutil.copy(os.path.join(work, "case.nst"), os.path.join(dst, "case.spc"))
    # Column 1 of the child runs through the parent's column 30; its rows are the parent's rows.
    with open(os.path.join(dst, "case.dep"), "w") as f:
        f.write("20 %d 10.0\n" % nj)
        for jj in range(nj - 1, -1, -1):
            f.write(" ".join("%.4g" % depth[jj, 29] for _ in range(20)) + "\n")
    with open(os.path.join(dst, "case.sim"), "w") as f:
        f.write("TAV       %.1f %.1f %.1f\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nWAVE  case.wav\n"
                % (X0 + 29.5 * dx, Y0 + 0.5 * dx, angle))
    with open(os.path.join(dst, "case.opt"), "w") as f:
        f.write("1 0 0 0 0 2 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 1 %d 0 0\n0\n" % iproc)
    with open(os.path.join(dst, "console.txt"), "w") as o:
        status = subprocess.call([exe, "case.sim"], cwd=dst, stdin=subprocess.DEVNULL, stdout=o, stderr=o)
    faults.expect(status == 0, "child %s ended with status %d" % (name, status))
    return dst, lines_of(os.path.join(dst, "console.txt"))


a, cons = child("child_a", 0.0)
rms = math.sqrt(sum(h * h for h in heights) / len(heights))
hsin = [float(l.split(":")[1].split()[0]) for l in cons if l.startswith(" Original 4*sqrt(E) :")]
print("child A: incident height %s, rms of the nest heights %.5f" % (hsin, rms))
faults.expect(len(hsin) == 1 and abs(hsin[0] - rms) <= 1e-3, "child A: incident height %s, rms %g" % (hsin, rms))
Ha = wc.grid_values(wc.dataset(os.path.join(a, "case_out.h5"), "Height"), 20, nj)
for (i, j), h in zip(NEST, heights):
    print("child A row %d: H %.4f, nest height %.3f" % (j, Ha[j - 1, 0], h))
    faults.expect(abs(Ha[j - 1, 0] / h - 1.0) <= 0.03, "child A row %d: H %.4f, nest height %.3f" % (j, Ha[j - 1, 0], h))
a4, _ = child("child_a4", 0.0, iproc=4)
import h5py  # noqa: E402
with h5py.File(os.path.join(a, "case_out.h5"), "r") as f1, h5py.File(os.path.join(a4, "case_out.h5"), "r") as f4:
    for n in sorted(f1["Dataset"].keys()):
        va, vb = np.asarray(f1["Dataset/%s/Values" % n]), np.asarray(f4["Dataset/%s/Values" % n])
        same = va.shape == vb.shape and np.array_equal(va.view(np.uint32), vb.view(np.uint32))
        print("child A dataset %-10s 1 and 4 threads identical: %s" % (n, same))
        faults.expect(same, "child A dataset %s differs between 1 and 4 threads" % n)

b, cons = child("child_b", 20.0)
faults.expect(" Child Grid total rotation bin(s) =" + "%12d" % -4 in cons, "child B: no rotation of -4 bins reported")
Db = wc.grid_values(wc.dataset(os.path.join(b, "case_out.h5"), "Direction"), 20, nj)
for j in (9, 11, 13):
    print("child B row %d: world direction %.2f, parent at the nest column %.2f" % (j, Db[j - 1, 0], D[j - 1, 29]))
    faults.expect(abs(Db[j - 1, 0] - D[j - 1, 29]) <= 2.5, "child B row %d: direction %.2f, parent %.2f"
                  % (j, Db[j - 1, 0], D[j - 1, 29]))
faults.report()
