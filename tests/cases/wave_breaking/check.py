"""Depth-limited breaking on a 1:50 plane beach (110 x 21 cells, T 8 s, Hm0 0.9325 m at 10 m,
deep-water height H0' = 1 m). Breaking output as flags (ibk 1).

1. Hm0 <= sqrt(2) 1.01 Hmax(h, k) in every wet cell, with the model's own limit Hmax and its
   explicit wave number k of the peak: the march caps the height there (rounding aside).
2. 0.5 <= h <= 1.25 m: Hm0/h = 0.59 +- 20 % (field saturation Hrms/h about 0.42; a 1-D
   integration of the same breaking formulas gives 0.54).
3. Goda's random-wave surf-zone height H1/3 = min(0.170 H0' + 0.566 h, 1.276 H0', Ks H0') at
   h 1.5 and 1.25 m within 30 % (the model is expected 20-25 % low).
4. The breaking flag is 1 in every wet cell with h <= 1.5 m."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work = sys.argv[1]
ni, nj, dx, depth, load = wc.open_case(work)
H = load("Height")
B = load("Breaking_Dissipation")
faults = wc.Faults()
T, H0 = 8.0, 1.0
wet = 0
for j in range(nj):
    for i in range(ni):
        h = depth[j, i]
        if h < 0.01:
            continue
        wet += 1
        bound = math.sqrt(2.0) * 1.01 * wc.wave_hmax(h, wc.explicit_k(T, h))
        faults.expect(H[j, i] <= bound * (1.0 + 1e-5), "cell (%d, %d), h %g m: Hm0 %.4f above the limit %.4f"
                      % (i + 1, j + 1, h, H[j, i], bound))
        if h <= 1.5:
            faults.expect(B[j, i] == 1.0, "cell (%d, %d), h %g m: breaking flag %g" % (i + 1, j + 1, h, B[j, i]))
faults.expect(wet > 0, "no wet cell")
j = nj // 2
ratios = [H[j, i] / depth[j, i] for i in range(ni) if 0.5 <= depth[j, i] <= 1.25]
faults.expect(len(ratios) >= 5, "too few columns in the inner surf zone")
for r in ratios:
    faults.expect(abs(r / 0.59 - 1.0) <= 0.2, "Hm0/h = %.3f in the inner surf zone" % r)
print("Hm0/h between 0.5 and 1.25 m: %.3f .. %.3f" % (min(ratios), max(ratios)))
cg0 = 0.5 * wc.G * T / (2.0 * math.pi)
for d in (1.5, 1.25):
    h = wc.at_depth(H[j], depth[j], d)
    ks = (cg0 / wc.group_velocity(T, d)) ** 0.5
    goda = min(0.170 * H0 + 0.566 * d, 1.276 * H0, ks * H0)
    print("h %.2f m: Hm0 %.3f, Goda H1/3 %.3f (%+.0f %%)" % (d, h, goda, 100.0 * (h / goda - 1.0)))
    faults.expect(abs(h / goda - 1.0) <= 0.3, "h %g m: Hm0 %.3f against Goda's %.3f" % (d, h, goda))
faults.report()
