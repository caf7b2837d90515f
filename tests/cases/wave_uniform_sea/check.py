"""A laterally uniform sea on a flat bottom: 2 km of 10 m cells (201 x 11), 20 m deep (the case's
own inputs, single-column steps) and 40 m deep (a variant, steps of up to 25 columns), no wind,
a 8 s wave of 0.1 m with all of its energy in the direction bin of 30 degrees.

Nothing varies along the rows, so nothing may diffract: in every cell the energy stays that of
the incident sea within 0.1 % and the direction 30 degrees within 0.1 degree. (The directional
diffraction once spread such a sea into the oblique bins: +3 % of energy and 1.3 degrees over
the 2 km.) Bottom friction at its floor coefficient 0.001 takes about 0.02 % of the energy at
20 m over the 2 km, less at 40 m; nothing else acts on a flat bed without wind."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
faults = wc.Faults()
H0, THETA = 0.1, 30.0


def check(folder):
    ni, nj, dx, depth, load = wc.open_case(folder)
    H, D = load("Height"), load("Direction")
    e = (H / H0) ** 2 - 1.0
    label = "%g m" % depth[0, 0]
    print("%s: energy %+.3f %% .. %+.3f %%, direction %.3f .. %.3f deg over %g m"
          % (label, 100.0 * e.min(), 100.0 * e.max(), D.min(), D.max(), (ni - 1) * dx))
    faults.expect(np.all(np.abs(e) <= 1e-3), "%s: energy off by %.3f %%" % (label, 100.0 * np.abs(e).max()))
    faults.expect(np.all(np.abs(D - THETA) <= 0.1), "%s: direction off by %.3f deg" % (label, np.abs(D - THETA).max()))


check(work)
deep = wc.beach_depths(201, 11, 40.0, 0.0, 10.0)
check(wc.run_variant(work, exe, "deep", " ".join(wc.options_line(work)), {"case.dep": wc.depth_file(deep, 10.0)}))
faults.report()
