"""A floating breakwater of draft D = 2 m in every row of column 20 of a flat bed h = 5 m (cells of
5 m), under a 6 s wave of 0.5 m travelling along x; the height of column 20 against the same run
without the structure file.

Expected: Macagno (1953), Kt = [1 + (kB sinh kh / (2 cosh k(h - D)))^2]^(-1/2), with the body
two cells wide (B = 2 dx): 0.829 published for this case, and the same formula with the exact
wave number. Within 2 % (the model's explicit wave number is within 0.8 %; a breakwater across
every row leaves nothing to diffract). The columns before the breakwater keep their heights
(within 0.1 %: the structure changes only the lengths of the steps before it)."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
ni, nj, dx, depth, load = wc.open_case(work)
H = load("Height")
bare = wc.run_variant(work, exe, "without", " ".join(wc.options_line(work)), structures=False)
H0 = wc.grid_values(wc.dataset(os.path.join(bare, "case_out.h5"), "Height"), ni, nj)
faults = wc.Faults()

T, h, D, col = 6.0, 5.0, 2.0, 19  # column 20
k = wc.exact_k(T, h)
kt_theory = (1.0 + (k * dx * math.sinh(k * h) / math.cosh(k * (h - D))) ** 2) ** -0.5
ratio = H[:, col] / H0[:, col]
print("Kt model %.4f .. %.4f, Macagno %.4f (published 0.829)" % (ratio.min(), ratio.max(), kt_theory))
for r in ratio:
    faults.expect(abs(r / 0.829 - 1.0) <= 0.02, "Kt %.4f, published 0.829" % r)
    faults.expect(abs(r / kt_theory - 1.0) <= 0.02, "Kt %.4f, Macagno %.4f" % (r, kt_theory))
before = H[:, :col] / H0[:, :col]
faults.expect(np.all(np.abs(before - 1.0) <= 1e-3), "heights before the breakwater changed by %.2g" % np.abs(before - 1.0).max())
faults.report()
