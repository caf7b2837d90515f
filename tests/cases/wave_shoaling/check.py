"""Linear shoaling at normal incidence on a 1:100 beach (T 10 s, Hm0 0.2 m at 10 m): the height
along the middle row against the shoaling coefficient Ks = sqrt(Cg(10 m) / Cg(d)) of linear theory
(energy-flux conservation, Green's law in the shallow limit).

Tolerance 2 % for d >= 1.5 m: the model's explicit wave number is off by at most 0.78 %, its
fluxes sit half a cell from the cell centres, and breaking (Qb > 0.02) begins only near 1 m."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work = sys.argv[1]
ni, nj, dx, depth, load = wc.open_case(work)
H = load("Height")
faults = wc.Faults()
j = nj // 2
# The published table, then linear theory at every depth from 10 m to 1.5 m.
table = {8: 1.0357, 6: 1.0902, 5: 1.1294, 4: 1.1820, 3: 1.2572, 2.5: 1.3092, 2: 1.3773, 1.5: 1.4725}
for d, ks in table.items():
    i = wc.column_of_depth(depth[j], d)
    r = H[j, i] / H[j, 0]
    print("d %4.1f m  H/H(10 m) %.4f  Ks %.4f" % (d, r, ks))
    faults.expect(abs(r / ks - 1.0) <= 0.02, "d %g m: H/H(10 m) = %.4f, Ks = %.4f" % (d, r, ks))
cg10 = wc.group_velocity(10.0, 10.0)
for i in range(ni):
    d = depth[j, i]
    if d < 1.5:
        break
    ks = (cg10 / wc.group_velocity(10.0, d)) ** 0.5
    faults.expect(abs(H[j, i] / H[j, 0] / ks - 1.0) <= 0.02, "column %d (d %g m): H/H(10 m) = %.4f, Ks = %.4f"
                  % (i + 1, d, H[j, i] / H[j, 0], ks))
# Contours run along the rows: every row of a column holds the same height.
for i in range(ni):
    faults.expect(abs(H[:, i].max() - H[:, i].min()) <= 1e-6 * max(H[j, i], 1e-6), "column %d differs across rows" % (i + 1))
# irs 0: no forcing is formed or written.
with wc.h5py.File(os.path.join(work, "case_out.h5"), "r") as f:
    faults.expect("RadStress" not in f["Dataset"], "a RadStress dataset without radiation stresses")
faults.report()
