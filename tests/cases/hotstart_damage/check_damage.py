"""Damaged flow states in a hot-start file, through the real tav2d.

    check_damage.py <tav2d> <make_case> <work dir>

The tidal beach of the validation case salt_beach3 (30 x 4 cells, a tide of 0.8 m over a beach
that floods and dries, salt of 35 ppt coming in over 20 ppt, ponding on, the three-level scheme)
writes its hot-start file after 0.25 h; each case below damages one value of one array of the
file's flow state ("Flow_State", and the groups beside it that carry the rest of what a step hands
on) and restarts from it for 0.1 h. A value that is not a number, or one no run can hold (3e38, a
salinity remainder beyond the resolution of its salinity, a wet flag of 2), must refuse the whole
state: "WARNING: The flow state of the hot-start file is not taken", naming the array and the
value; the run then continues from the levels, currents and salinity of the datasets, with status
0 and no value in any output that is not a number, its salinity within the 20 to 35 ppt it is
given. The undamaged file is taken ("Read flow state of the hot start").

Run against a program that takes such values as they are, the damaged cases diverge ("ERROR:
Model is divergent"), or end with status 0 and NaN or impossible salinities in the outputs.
"""
import os
import shutil
import subprocess
import sys

import h5py
import numpy as np

CARDS = """TAV_VERSION               3.8
HYDRO_TIMESTEP            20
DURATION_RUN              {dur}
DURATION_RAMP             0
TEMPORAL_SCHEME           THREE-LEVEL
MANNINGS_N_CONSTANT       0.025
WATER_PONDING             ON
BOUNDARY_BEGIN
  NAME Sea
  CELLSTRING strings.h5 Strings/Sea
  WSE_BEGIN
    WSE_CURVE tide.xys
  WSE_END
BOUNDARY_END
CALC_SALINITY             ON
SALINITY_IC_CONSTANT      20
TIME_LIST_1               1  0 1 0.0166666667
WSE_OUT_TIMES_LIST        1
VEL_OUT_TIMES_LIST        1
SALT_OUT_TIMES_LIST       1
{extra}END_PARAMETERS
"""

NAN, INF = float("nan"), float("inf")

# array of the file, entry (1-based, a wet cell near the sea, an active cell's face or cell), value
CASES = [
    ("Flow_State/Depth", 3, NAN),
    ("Flow_State/Face_Flux", 13, NAN),
    ("Flow_State/Face_Flux", 13, 3e38),
    ("Flow_State/dP_dx", 3, NAN),
    ("Flow_State/dP_dx", 3, 3e38),
    ("Flow_State/Friction_Coefficient", 3, NAN),
    ("Flow_State/Friction_Coefficient", 3, 3e38),
    ("Flow_State/Friction_Coefficient", 3, -1.0),
    ("Flow_State/Eddy_Viscosity", 3, INF),
    ("Flow_State/Face_Depth", 13, -INF),
    ("Flow_State/Salinity_Remainder", 3, NAN),
    ("Flow_State/Salinity_Remainder", 3, INF),
    ("Flow_State/Salinity_Remainder", 3, 3e38),
    ("Flow_State/Salinity_Remainder", 3, -1e6),
    ("Flow_State/Salinity_Remainder", 3, 1e-3),
    ("Flow_State/Previous_Salinity_Remainder", 3, NAN),
    ("Flow_State/Previous_Salinity_Remainder", 3, 3e38),
    ("Flow_State/Previous_Held_Depth", 3, NAN),
    ("Flow_State/Previous_Wet", 3, 2),
    ("Flow_State/Previous_Salinity", 3, NAN),
    ("Flow_State/Previous_Depth", 3, 3e38),
    ("Flow_State/dCoupling_dx", 3, NAN),
    ("Flow_State/Friction_Speed", 3, INF),
    ("Boundary_State/Start_Level", 1, NAN),
    ("Run_State/Time_Step", 1, NAN),
    ("Run_State/Step", 1, -5),
    ("Run_State/Step", 1, 2147483647),
    ("Run_State/Halvings", 1, 5),
]


def run(exe, folder, cards):
    # A restart of 0.1 h takes a second or two; a run that takes minutes has hung (a step counter
    # that wrapped once left the clock standing).
    try:
        p = subprocess.run([exe, cards], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, env=dict(os.environ, GOMP_SPINCOUNT="10000"), timeout=120)
    except subprocess.TimeoutExpired as e:
        return -1, "still running after 120 s: " + (e.stdout or b"").decode(errors="replace")[-2000:]
    return p.returncode, p.stdout.decode(errors="replace")


def values(path, name):
    with h5py.File(path, "r") as f:
        return np.array(f["Simulation/" + name + "/Values"][:])


def main():
    exe, make_case, work = sys.argv[1:4]
    base = os.path.join(work, "base")
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(base)
    subprocess.run([make_case, "salt_beach", "beach"], cwd=base, check=True)
    with open(os.path.join(base, "beach.tavcards"), "w") as f:
        f.write(CARDS.format(dur=0.25, extra="HOT_START_TIME            0.25\n"))
    status, text = run(exe, base, "beach.tavcards")
    if status != 0 or not os.path.exists(os.path.join(base, "Hot_Start.h5")):
        print("the run that writes the hot-start file failed (status %d):\n%s" % (status, text[-2000:]))
        return 1
    failed = 0
    for k, (name, entry, value) in enumerate([(None, 0, 0.0)] + CASES):
        label = "undamaged" if name is None else "%s(%d) = %g" % (name, entry, value)
        folder = os.path.join(work, "case%02d" % k)
        os.makedirs(folder)
        for n in ("beach.tel", "strings.h5", "tide.xys"):
            shutil.copy(os.path.join(base, n), folder)
        hs = os.path.join(folder, "hs.h5")
        shutil.copy(os.path.join(base, "Hot_Start.h5"), hs)
        if name is not None:
            with h5py.File(hs, "r+") as f:
                if name not in f:
                    print("%-50s FAIL: the hot-start file holds no %s" % (label, name))
                    failed += 1
                    continue
                d = f[name]
                a = d[:]
                a[entry - 1] = value
                d[...] = a
        with open(os.path.join(folder, "beach.tavcards"), "w") as f:
            f.write(CARDS.format(dur=0.35, extra="INITIAL_CONDITION_FILE    hs.h5\n"))
        status, text = run(exe, folder, "beach.tavcards")
        problems = []
        if status != 0:
            problems.append("status %d" % status)
        if "ERROR" in text:
            problems.append("an ERROR line: " + [l for l in text.split("\n") if "ERROR" in l][0].strip())
        refused = "WARNING: The flow state of the hot-start file is not taken" in text
        if name is None:
            if refused or "Read flow state of the hot start: Flow_State" not in text:
                problems.append("the undamaged state was not taken")
        else:
            if not refused:
                problems.append("no warning that the state is not taken")
            elif "Its array %s holds" % name not in text and "Its wet flags or held water" not in text:
                problems.append("the warning does not name the array")
        if status == 0:
            for out, dset in (("beach_wse.h5", "Water_Elevation"), ("beach_vel.h5", "Current_Velocity"),
                              ("beach_salt.h5", "Salinity")):
                path = os.path.join(folder, out)
                if not os.path.exists(path):
                    problems.append("no %s" % out)
                    continue
                v = values(path, dset)
                if not np.all(np.isfinite(v)):
                    problems.append("%s holds values that are not numbers" % out)
                if dset == "Salinity":
                    s = v[v != -999.0]
                    if s.size and (s.min() < 20.0 - 1e-4 or s.max() > 35.0 + 1e-4):
                        problems.append("salinity from %g to %g ppt, beyond the 20 to 35 given" % (s.min(), s.max()))
        print("%-50s %s" % (label, "PASS" if not problems else "FAIL: " + "; ".join(problems)))
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
