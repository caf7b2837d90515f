"""Backward reflection from a straight wall: a basin 10 m deep, 60 x 21 cells of 10 m, land from
column 51 on, a 10 s wave of 1 m, backward reflection with the coefficient arkr 0.5 (iarkr 1), no
wind, no friction.

The text outputs give both components of one run: "swell.wav" and "sea.wav" hold the forward
march's waves only (Hi = sqrt(Hswell^2 + Hsea^2)), "total.wav" the output step's combination,
Hi + Hr and the direction leaning towards the reflected waves by their height. Checked:
- normal incidence: Kr = Hr / Hi in the wet column in front of the wall is arkr within 5 % in
  every row (the reflected waves take one column step from the wall spectrum; nothing in a
  constant depth without wind or friction takes energy away);
- the reflected waves reach the sea: every wet column's Hr is Kr times the forward height at the
  wall within 5 %; periods are the incident 10 s;
- incidence at 20 degrees on the same wall (angle 0, no bin shift): the combined direction is
  atan2(Hi sin a + Hr sin b, Hi cos a + Hr cos b), a the forward direction, b = 180 - a(wall)
  (the mirrored direction turned back), within 1 degree (the reflected waves spread a little over
  the 50 columns back);
- without backward reflection (iarkr 0): no pass, no banner, and the total is the forward height."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
ni, nj, dx, depth = wc.read_depths(os.path.join(work, "case.dep"))
faults = wc.Faults()
wall = int(np.max(np.nonzero(depth[0] > 0.0)[0]))  # 0-based column in front of the land
ARKR = 0.5


def components(folder):
    """Total (H, T, dir) and the forward height and direction of a run's text files."""
    total = wc.read_text_field(os.path.join(folder, "total.wav"), ni, nj)
    swell = wc.read_text_field(os.path.join(folder, "swell.wav"), ni, nj)
    sea = wc.read_text_field(os.path.join(folder, "sea.wav"), ni, nj)
    hi = np.sqrt(swell[0] ** 2 + sea[0] ** 2)
    return total, hi, swell[2]


def console(folder):
    with open(os.path.join(folder, "console.txt")) as f:
        return f.read()


# Normal incidence.
total, hi, _ = components(work)
hr = total[0] - hi
kr = hr[:, wall] / hi[:, wall]
print("Kr in front of the wall: %.4f .. %.4f (Hi %.3f m)" % (kr.min(), kr.max(), hi[nj // 2, wall]))
faults.expect(np.all(np.abs(kr / ARKR - 1.0) <= 0.05), "Kr in front of the wall %s, not %g" % (kr, ARKR))
hr_wall = ARKR * hi[:, wall]
ratio = hr[:, :wall] / hr_wall[:, None]
print("Hr / (Kr Hi(wall)) seaward of the wall: %.4f .. %.4f" % (ratio.min(), ratio.max()))
faults.expect(np.all(np.abs(ratio - 1.0) <= 0.05), "the reflected height changes on its way to the sea")
faults.expect(np.all(np.abs(total[1][:, : wall + 1] - 10.0) < 0.05), "periods other than 10 s")
faults.expect("*** Backward Reflection Calculation ***" in console(work), "no banner of the pass")

# Oblique incidence: 20 degrees is bin 22 of 35 bins of 5 degrees.
opts = " ".join(wc.options_line(work))
with open(os.path.join(work, "case.spc")) as f:
    lines = f.read().split("\n")
bins = ["0"] * 35
bins[21] = "71.6197"
lines[4] = " ".join(bins)
oblique = wc.run_variant(work, exe, "oblique", opts, {"case.spc": "\n".join(lines)})
total, hi, dir_f = components(oblique)
hr = total[0] - hi
worst = 0.0
for j in range(nj):
    b = math.radians(180.0 - dir_f[j, wall])
    for i in range(wall + 1):
        a = math.radians(dir_f[j, i])
        want = math.degrees(math.atan2(hi[j, i] * math.sin(a) + hr[j, i] * math.sin(b),
                                       hi[j, i] * math.cos(a) + hr[j, i] * math.cos(b)))
        worst = max(worst, abs(total[2][j, i] - want))
print("oblique: forward %.1f deg, combined %.1f deg at column 1 (%.1f at the wall); worst miss %.2f deg"
      % (dir_f[nj // 2, 0], total[2][nj // 2, 0], total[2][nj // 2, wall], worst))
faults.expect(worst <= 1.0, "combined direction %.2f degrees from the combination of the two components" % worst)
faults.expect(np.all(np.abs(hr[:, wall] / hi[:, wall] / ARKR - 1.0) <= 0.05), "oblique Kr at the wall")

# Without backward reflection.
o = opts.split()
o[9] = "0"
plain = wc.run_variant(work, exe, "no_reflection", " ".join(o))
total, hi, _ = components(plain)
faults.expect("Backward Reflection" not in console(plain), "a backward pass with iarkr 0")
faults.expect(np.all(np.abs(total[0] - hi) <= 0.0015), "a reflected height with iarkr 0")
faults.report()
