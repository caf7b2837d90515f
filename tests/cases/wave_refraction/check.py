"""Refraction on straight parallel contours (Snell's law): a 1:100 beach of 200 x 41 cells, a
10 s wave of 0.2 m at 30 degrees in 10 m. The mean direction along the middle row against
sin(theta)/c constant, and the height against Ks Kr of linear theory.

Tolerance 1.5 degrees and 4 %: the 5-degree direction bins and the first-order upwinding in
direction spread the energy over the bins and lag the mean slightly behind Snell's law (about
1.5 degrees at 1.5 m), and the heights carry the shoaling tolerance plus the refraction factor."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work = sys.argv[1]
ni, nj, dx, depth, load = wc.open_case(work)
H = load("Height")
D = load("Direction")
faults = wc.Faults()
j = nj // 2
table = {8: (26.98, 1.021), 6: (23.49, 1.059), 5: (21.49, 1.090), 4: (19.27, 1.132), 3: (16.72, 1.196),
         2: (13.68, 1.300), 1.5: (11.86, 1.385)}
for d, (theta, hr) in table.items():
    i = wc.column_of_depth(depth[j], d)
    r = H[j, i] / H[j, 0]
    print("d %4.1f m  direction %6.2f (Snell %5.2f)  H/H0 %.4f (Ks Kr %.3f)" % (d, D[j, i], theta, r, hr))
    faults.expect(abs(D[j, i] - theta) <= 1.5, "d %g m: direction %.2f, Snell %.2f" % (d, D[j, i], theta))
    faults.expect(abs(r / hr - 1.0) <= 0.04, "d %g m: H/H0 = %.4f, Ks Kr = %.3f" % (d, r, hr))
# Every column from 10 m to 1.5 m against Snell's law from the exact wave numbers.
c10 = 2.0 * math.pi / 10.0 / wc.exact_k(10.0, 10.0)
s0 = math.sin(math.radians(30.0)) / c10
for i in range(ni):
    d = depth[j, i]
    if d < 1.5:
        break
    theta = math.degrees(math.asin(s0 * 2.0 * math.pi / 10.0 / wc.exact_k(10.0, d)))
    faults.expect(abs(D[j, i] - theta) <= 1.5, "column %d (d %g m): direction %.2f, Snell %.2f" % (i + 1, d, D[j, i], theta))
faults.report()
