"""Set-down and set-up from the wave forcing (the flow model's input): a 1:100 beach of 200 x 21
cells, a 10 s wave of 1 m normally incident, radiation stresses on (irs 1).

The level that balances the forcing, eta_i = sum of rs_fx / (g h) dx from column 1 (trapezoid
rule), against:
- outside the surf zone, the set-down of Longuet-Higgins and Stewart (1962), -Hm0^2 k / (16 sinh 2kh)
  with the local (shoaled) height, relative to 10 m (the published table and the formula), at 8, 6, 5 and 4 m, within 20 % (the model's explicit wave number, the
  one-sided and centred differences of the stresses over 5 m cells);
- in the inner surf zone (0.5 <= h <= 2 m, where the height-to-depth ratio has settled; breaking
  begins near 3 m and the ratio still grows down to about 2.25 m), the slope d eta/dx against
  K tan(beta), K = 1 / (1 + 8 / (3 gamma^2)) (Bowen et al. 1968), gamma = Hm0 / (sqrt(2) h) taken
  from the model's heights, within 25 % (the roller and the undertow are not in this forcing)."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work = sys.argv[1]
ni, nj, dx, depth, load = wc.open_case(work)
H = load("Height")
F = load("RadStress")
faults = wc.Faults()
j = nj // 2
h = depth[j]
fx = F[j, :, 0]
faults.expect(np.all(np.abs(F[j, :, 1]) <= 1e-6 + 1e-3 * np.abs(fx)), "an alongshore force on a normally incident wave")
eta = np.zeros(ni)
for i in range(1, ni):
    if h[i] < 0.01:
        eta[i:] = np.nan
        break
    eta[i] = eta[i - 1] + 0.5 * (fx[i - 1] / (wc.G * h[i - 1]) + fx[i] / (wc.G * h[i])) * dx


def setdown(d):
    """-Hm0^2 k / (16 sinh 2kh) with the height shoaled from 1 m at 10 m (Ks^2 = Cg(10) / Cg(d))."""
    k = wc.exact_k(10.0, d)
    hm0_2 = 1.0 * wc.group_velocity(10.0, 10.0) / wc.group_velocity(10.0, d)
    return -hm0_2 * k / (16.0 * math.sinh(2.0 * k * d))


for d, ref in ((8, -1.0), (6, -2.9), (5, -4.6), (4, -7.4)):
    i = wc.column_of_depth(h, d)
    theory = 1000.0 * (setdown(d) - setdown(10.0))
    print("d %g m: eta - eta(10 m) %.2f mm (published %.1f, linear theory %.2f)" % (d, 1000.0 * eta[i], ref, theory))
    faults.expect(abs(1000.0 * eta[i] / ref - 1.0) <= 0.2, "d %g m: set-down %.2f mm, published %.1f mm" % (d, 1000.0 * eta[i], ref))
    faults.expect(abs(1000.0 * eta[i] / theory - 1.0) <= 0.2, "d %g m: set-down %.2f mm, theory %.2f mm" % (d, 1000.0 * eta[i], theory))
tanb = 0.05 / dx
n = 0
for i in range(1, ni - 1):
    if not 0.5 <= h[i] <= 2.0:
        continue
    gamma = H[j, i] / (math.sqrt(2.0) * h[i])
    K = 1.0 / (1.0 + 8.0 / (3.0 * gamma * gamma))
    slope = (eta[i + 1] - eta[i - 1]) / (2.0 * dx)
    n += 1
    faults.expect(abs(slope / (K * tanb) - 1.0) <= 0.25, "h %.2f m: slope %.3g, K tan(beta) %.3g (gamma %.3f)"
                  % (h[i], slope, K * tanb, gamma))
    if n % 5 == 1:
        print("h %.2f m: d eta/dx %.3e, K tan(beta) %.3e (gamma %.3f)" % (h[i], slope, K * tanb, gamma))
faults.expect(n >= 20, "too few surf-zone columns")
faults.report()
