"""Linear shoaling from deep boundaries: a 1:40 beach of 7 rows of 5 m cells from 50 m (the case's
own inputs) and from 100 m (a variant) down to 1 m, a 8 s wave of 0.2 m normally incident. Where
every row ahead is 25 m deep or more the march advances up to 50 columns (250 m) in one step.

Expected, wherever the breaking sink is zero (Breaking_Dissipation 0 with ibk 2) and the depth is
2 m or more: H(h) / H(column 1) = sqrt(Cg(h1) / Cg(h)) of linear theory (energy-flux conservation),
h1 the depth of column 1, in every row.

Tolerance 1 %: the model's explicit wave number is within 0.8 % of linear theory (less in Cg);
its fluxes sit on the cell faces, half a cell (6 cm of depth) from the centres, which moves H
by less than 0.4 % at 2 m; friction at its floor coefficient 0.001 takes less than 0.1 % of the
height of these low waves; and the columns inside a long step get the linear interpolation of
the energy at its ends, over which 1/Cg is nearly linear (its curvature moves H by less than
0.1 %). A step that applied the group-velocity ratio of one column only gave 6 to 8 % too much
height from 25 m shoreward."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
faults = wc.Faults()
T = 8.0


def check(folder, label):
    ni, nj, dx, depth, load = wc.open_case(folder)
    H = load("Height")
    B = load("Breaking_Dissipation")
    h1 = depth[0, 0]
    cg1 = wc.group_velocity(T, h1)
    worst, shallowest = 0.0, h1
    for i in range(ni):
        d = depth[0, i]
        if d < 2.0 or (B[:, i] != 0.0).any():
            break
        shallowest = d
        ks = (cg1 / wc.group_velocity(T, d)) ** 0.5
        for j in range(nj):
            err = H[j, i] / H[j, 0] / ks - 1.0
            worst = max(worst, abs(err))
            faults.expect(abs(err) <= 0.01, "%s: column %d row %d (d %g m): H/H1 %.4f, Ks %.4f"
                          % (label, i + 1, j + 1, d, H[j, i] / H[j, 0], ks))
        if i % 80 == 0:
            print("%s: d %6.2f m  H/H1 %.4f  Ks %.4f" % (label, d, H[nj // 2, i] / H[nj // 2, 0], ks))
    print("%s: largest error %.2f %% from %g m to %g m" % (label, 100.0 * worst, h1, shallowest))
    faults.expect(shallowest <= 2.01, "%s: breaking from %g m, not compared down to 2 m" % (label, shallowest))


check(work, "50 m")
deep = wc.beach_depths(793, 7, 100.0, 1.0 / 40.0, 5.0)
check(wc.run_variant(work, exe, "from100", " ".join(wc.options_line(work)), {"case.dep": wc.depth_file(deep, 5.0)}),
      "100 m")
faults.report()
