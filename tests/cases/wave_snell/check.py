"""Refraction on straight parallel contours: a 1:40 beach of 21 rows of 5 m cells from 20 m to land,
a 8 s wave of 0.2 m with all of its energy in one direction bin, at 30 degrees (the case's own
inputs) and at 45 degrees, with 35 direction bins of 5 degrees and with 71 bins of 2.5 degrees.

Expected seaward of breaking (the columns before the first with a breaking sink, ibk 2) down to
2 m, as in the case wave_shoaling_deep (shallower, the faces half a cell from the centres are more
than 3 % of the depth away), with theta1 the incident direction at the depth h1 of column 1:
- the mean direction on Snell's law, sin(theta) / c constant, within a quarter of a bin (1.25 and
  0.625 degrees). What is left of the lag is the spreading of the first-order upwinding over the
  bins, whose mean turns a little less than its centre; the model's explicit wave number (within
  0.8 %) moves Snell's direction by less than 0.15 degrees;
- the lag is the bins' own: with bins half as wide the largest lag behind Snell's law is at most
  0.6 of that with the full bins (first order in the bin width halves it; 0.6 leaves room for the
  model's explicit wave number, which moves the direction by the same small amount at either
  width). The edge of a bin, not its centre, once gave the turning speed: the lag was then 1.4
  degrees at 5-degree bins, and 0.7 at 2.5-degree bins;
- H / H1 = Ks Kr = sqrt(Cg(h1) / Cg(h)) sqrt(cos(theta1) / cos(theta)) within 1 %: the shoaling
  tolerance of the case wave_shoaling_deep (explicit wave number, faces half a cell off the
  centres, friction at its floor) with the refraction factor, which the direction error above
  moves by less than 0.3 %.
The laterally uniform sea stays uniform across the rows (the edge rows have zero gradient)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
faults = wc.Faults()
T = 8.0
opts = " ".join(wc.options_line(work))


def check(folder, theta1, nd):
    ni, nj, dx, depth, load = wc.open_case(folder)
    H, D, B = load("Height"), load("Direction"), load("Breaking_Dissipation")
    bin_width = 180.0 / (nd + 1)
    label = "%g deg, %d bins" % (theta1, nd)
    j = nj // 2
    h1 = depth[j, 0]
    cg1 = wc.group_velocity(T, h1)
    lag, worst_h = 0.0, 0.0
    for i in range(ni):
        d = depth[j, i]
        if (B[:, i] != 0.0).any() or d < 2.0:
            break
        theta = wc.snell_direction(T, h1, theta1, d)
        ks = (cg1 / wc.group_velocity(T, d)) ** 0.5
        kr = (math.cos(math.radians(theta1)) / math.cos(math.radians(theta))) ** 0.5
        r = H[j, i] / H[j, 0] / (ks * kr)
        lag = max(lag, D[j, i] - theta)
        worst_h = max(worst_h, abs(r - 1.0))
        faults.expect(abs(D[j, i] - theta) <= 0.25 * bin_width, "%s: column %d (d %g m): direction %.3f, Snell %.3f"
                      % (label, i + 1, d, D[j, i], theta))
        faults.expect(abs(r - 1.0) <= 0.01, "%s: column %d (d %g m): H/H1 %.4f, Ks Kr %.4f"
                      % (label, i + 1, d, H[j, i] / H[j, 0], ks * kr))
        faults.expect(abs(H[:, i].max() - H[:, i].min()) <= 1e-5 * H[j, i], "%s: column %d differs across rows"
                      % (label, i + 1))
        if i % 30 == 0:
            print("%s: d %6.3f m  direction %6.3f (Snell %6.3f)  H/H1 %.4f (Ks Kr %.4f)"
                  % (label, d, D[j, i], theta, H[j, i] / H[j, 0], ks * kr))
    d = depth[j, i - 1]
    print("%s: compared down to %g m; largest lag %.3f deg (%.3f bin), largest height error %.2f %%"
          % (label, d, lag, lag / bin_width, 100.0 * worst_h))
    faults.expect(d <= 2.01, "%s: breaking from %g m, not compared down to 2 m" % (label, d))
    return lag


def spectrum_variant(theta1, nd):
    if (theta1, nd) == (30.0, 35):
        return work
    bin_ = nd // 2 + 1 + int(round(theta1 / (180.0 / (nd + 1))))
    return wc.run_variant(work, exe, "theta%g_bins%d" % (theta1, nd), opts,
                          {"case.spc": wc.single_bin_spectrum(T, 0.2, nd, bin_)})


for theta1 in (30.0, 45.0):
    full = check(spectrum_variant(theta1, 35), theta1, 35)
    half = check(spectrum_variant(theta1, 71), theta1, 71)
    print("%g deg: lag with half the bin width %.2f of the lag with the full width" % (theta1, half / full))
    faults.expect(half <= 0.6 * full, "%g deg: the lag %.3f with half the bin width, %.3f with the full width"
                  % (theta1, half, full))
faults.report()
