"""Set-up and run-up on a 1:50 beach of 110 x 21 cells of 5 m, from 10 m deep to 0.9 m above the
datum, under a 8 s wave of 0.93 m travelling along x (breaking from about 2.5 m); run-up cells
found automatically (irunup 1), so set-up is on (irs 2). The text outputs: the wave field file and
"setup.wav".

Checks (the estimate is damped by design and saturates near 1-2 cm; it is not compared with
set-up theory):
- "setup.wav": the grid header, a stamp line, then per section NJ rows of ceil(NI/16) lines;
- levels: within 1 cm where the bed is 3 m deep or more, between -1 cm and 3 cm over the wet
  cells of the surf zone (a step moves the level by at most 1 mm outside breaking; inside it the
  level follows the bed by a fifth of the depth change, halved by the smoothing, and is damped
  towards 1 cm; the last wet cells before the beach take the run-up's level);
- run-up: in every row the waves reach cells that are land in the depth file, their level stands
  above that bed, and the flood ends before the grid does; over the wet cells of the depth file
  the surface is never below the level where there are waves (on the flooded beach the level is
  raised to the water standing on the bed after the surface is formed); a falling level shows its
  direction turned back by 180 degrees;
- without run-up cells and with irs 1 no set-up file is written and no land cell gets waves;
- two views (iview 1, iprp 0, no second wave file: a calm second view): "setup.dat" holds the
  stamp and the three groups, the set-up file one record, the seaward levels stay 0 (the first
  view's levels come back only at their own cells) and the run-up is that of one view."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
ni, nj, dx, depth, _ = wc.open_case(work)
per = -(-ni // 16)
faults = wc.Faults()


def sections(path, widths, first):
    """The row blocks of a text record (rows j = NJ..1 in the file) as (NJ, NI) arrays, from line
    index `first`."""
    lines = open(path).read().split("\n")
    out = []
    for s, w in enumerate(widths):
        rows = []
        for r in range(nj):
            txt = "".join(lines[first + (s * nj + r) * per: first + (s * nj + r + 1) * per])
            rows.append([float(txt[k * w:(k + 1) * w]) for k in range(ni)])
        out.append(np.array(rows[::-1]))
    return out


def setup_file(folder):
    path = os.path.join(folder, "setup.wav")
    lines = open(path).read().split("\n")
    faults.expect(len(lines) == 2 + 3 * nj * per + 1, "setup.wav holds %d lines" % len(lines))
    faults.expect(lines[0] == open(os.path.join(folder, "case.wav")).readline().rstrip("\n"),
                  "setup.wav does not begin with the grid header")
    return sections(path, (7, 9, 6), 2)


wl, surf, sdir = setup_file(work)
H, T, D = sections(os.path.join(work, "case.wav"), (7, 5, 6), 2)
land = depth < 0.0
deep = depth >= 3.0
surfzone = (depth >= 0.5) & (depth < 2.0)
print("levels: deep %.3f..%.3f m, surf zone %.3f..%.3f m" % (wl[deep].min(), wl[deep].max(),
                                                            wl[surfzone].min(), wl[surfzone].max()))
faults.expect(np.all(np.abs(wl[deep]) <= 0.01), "a level beyond 1 cm over 3 m or more")
faults.expect(np.all((wl[surfzone] >= -0.01) & (wl[surfzone] <= 0.03)), "a surf-zone level outside -1..3 cm")
for j in range(nj):
    reached = land[j] & (H[j] > 0.0)
    if not faults.expect(reached.any(), "row %d: no wave reaches the beach above the datum" % (j + 1)):
        continue
    last = int(np.nonzero(reached)[0].max())
    faults.expect(wl[j, last] + depth[j, last] > 0.0, "row %d: the run-up cell's level is below its bed" % (j + 1))
    faults.expect(last < ni - 1 and H[j, -1] == 0.0, "row %d: the flood reaches the end of the grid" % (j + 1))
    if j == nj // 2:
        print("row %d: waves up to column %d, %.2f m above the datum, level %.3f m" %
              (j + 1, last + 1, -depth[j, last], wl[j, last]))
waves = (H > 0.0) & (depth > 0.0)
faults.expect(np.all(surf[waves] >= wl[waves] - 1e-4), "a surface below the level")
# Levels printed as -0.000 may lie on either side of 0.
falling, rising = wl <= -0.0005, wl >= 0.0005
faults.expect(falling.any(), "no set-down anywhere")
faults.expect(np.all(np.abs(sdir[falling] - (D[falling] - 180.0)) <= 0.51), "a falling level's direction not turned")
faults.expect(np.all(np.abs(sdir[rising] - D[rising]) <= 0.51), "a direction turned where the level does not fall")

opts = wc.options_line(work)
names = wc.option_names()


def variant(name, **kw):
    o = list(opts)
    for k, v in kw.items():
        o[names.index(k)] = str(v)
    return wc.run_variant(work, exe, name, " ".join(o))


plain = variant("irs1", irs=1, irunup=0)
faults.expect(not os.path.exists(os.path.join(plain, "setup.wav")), "irs 1 wrote a set-up file")
H1 = sections(os.path.join(plain, "case.wav"), (7,), 2)[0]
faults.expect(np.all(H1[land] == 0.0), "waves on land without run-up")

two = variant("iview", iview=1, iprp=0)
scratch = open(os.path.join(two, "setup.dat")).read().split("\n")
faults.expect(scratch[0].strip() == "1", "setup.dat stamp %r" % scratch[0])
faults.expect(len(scratch) == 1 + 3 * ni * -(-nj // 16) + 1, "setup.dat holds %d lines" % len(scratch))
wl2 = setup_file(two)[0]
H2 = sections(os.path.join(two, "case.wav"), (7,), 2)[0]
offshore = depth >= 5.0
faults.expect(np.all(wl2[offshore] == 0.0), "two views: levels offshore %.3f..%.3f" % (wl2[offshore].min(), wl2[offshore].max()))
for j in range(nj):
    reached = land[j] & (H2[j] > 0.0)
    faults.expect(reached.any() and np.nonzero(reached)[0].max() < ni - 1, "two views, row %d: run-up" % (j + 1))
faults.report()
