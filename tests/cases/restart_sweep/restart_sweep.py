"""Exact restarts of the shipped examples and of an outside user's tidal inlet, through the real tav2d.

    restart_sweep.py <tav2d> <source dir> <work dir> <case> [threads ...]

Each case is a shipped example (or /work-style case folder under tests/cases/restart_sweep) run in
a copy of its folder, shortened by cards added to its own (a ramp of a few steps, a few dozen steps
in all, an output at every step). For each thread count it runs the case straight through, then
again in a fresh folder in two legs: the first stopped at a restart time with HOT_START_TIME, the
second continued in the same folder from the first leg's Hot_Start.h5 (INITIAL_CONDITION_FILE), once
inside the ramp and once after it. Every dataset of every HDF5 file the straight run wrote (the
global outputs, the wave model's files) and every row of its text series must be the two legs'
bit for bit: the same times, the same values, nothing written twice. The runs at several thread
counts must also agree with each other.

A restart that misses any of what the run carries from step to step (the step count, the lagged
gradients of a telescoping grid, the ramps' start values, the sediment's state, a steered run's
wave fields) differs in the last bits at the first step after it, and more later on.
"""
import glob
import os
import shutil
import subprocess
import sys

import h5py
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (folder from the source root, control file, cards added, restart inside the ramp (None
# where there is no ramp), restart after it). Times in hours, on steps of each case's own step.
CASES = {
    # 100 cells of 400 m, five constituents: a ramp of 6 steps of 120 s.
    "tidal_channel": ("examples/tidal_channel", "tidal_channel.tavcards",
                      ["DURATION_RAMP 0.2", "DURATION_RUN 0.4", "TIME_LIST_1 1 0 0.4 0.0333333333"],
                      0.1, 0.3),
    # A telescoping inlet with flats: 3072 cells, a ramp of 6 steps of 60 s.
    "inlet": ("tests/cases/restart_sweep/inlet", "inlet.tavcards",
              ["DURATION_RAMP 0.1", "DURATION_RUN 0.25", "TIME_LIST_1 1 0 0.25 0.0166666667"], 0.05, 0.15),
    # Sand in a channel: the inflow's ramp of 2.5 steps, then the bed moves.
    "sediment_channel": ("examples/sediment_channel", "sediment_channel.tavcards",
                         ["DURATION_RUN 0.15", "TIME_LIST_1 1 0 0.15 0.0166666667"], 0.0166666667, 0.1),
    # A steered beach with sand: waves every 0.02 h (7 steps of 10 s), the bed free from 0.02 h.
    "coupled_beach": ("examples/coupled_beach", "coupled_beach.tavcards",
                      ["DURATION_RAMP 0.03", "DURATION_RUN 0.0833333333", "STEERING_INTERVAL 0.02",
                       "MORPH_START_TIME 0.02", "TIME_LIST_1 1 0 0.0833333333 0.00277777778"],
                      0.0166666667, 0.05),
    # Three size classes under constant waves.
    "graded_bed": ("examples/graded_bed", "graded_bed.tavcards",
                   ["DURATION_RAMP 0.05", "DURATION_RUN 0.15", "TIME_LIST_1 1 0 0.15 0.0166666667"],
                   0.0333333333, 0.1),
    # A lake at rest from an initial-condition file, ponds on its dry beach.
    "lake_at_rest": ("examples/lake_at_rest", "lake.tavcards",
                     ["DURATION_RUN 0.15", "TIME_LIST_1 1 0 0.15 0.0166666667"], None, 0.0833333333),
    "longshore_forcing": ("examples/longshore_forcing", "longshore_forcing.tavcards",
                          ["DURATION_RAMP 0.02", "DURATION_RUN 0.05", "TIME_LIST_1 1 0 0.05 0.00277777778"],
                          0.0111111111, 0.0333333333),
    "met_field": ("examples/met_field", "met_field.tavcards",
                  ["DURATION_RAMP 0.05", "DURATION_RUN 0.15", "TIME_LIST_1 1 0 0.15 0.0166666667"],
                  0.0333333333, 0.1),
    "met_stations": ("examples/met_stations", "met_stations.tavcards",
                     ["DURATION_RAMP 0.05", "DURATION_RUN 0.15", "TIME_LIST_1 1 0 0.15 0.0166666667"],
                     0.0333333333, 0.1),
    "wind_setup": ("examples/wind_setup", "wind_setup.tavcards",
                   ["DURATION_RAMP 0.05", "DURATION_RUN 0.15", "TIME_LIST_1 1 0 0.15 0.0166666667"],
                   0.0333333333, 0.1),
    # No ramp: a seiche from an initial-condition file.
    "seiche": ("examples/seiche", "seiche.tavcards",
               ["DURATION_RUN 0.0555555556", "TIME_LIST_1 1 0 0.0555555556 0.00277777778"], None, 0.0333333333),
    # A cone of sand slumping: three steps of 60 s.
    "avalanche_mound": ("examples/avalanche_mound", "avalanche_mound.tavcards", [], None, 0.0333333333),
    # Two spin-up steps and ten-minute steps: the restart keeps its step count.
    "empty_loop": ("examples/empty_loop", "run.tavcards",
                   ["TIME_LIST_1 1 0 1 0.166666667", "WSE_OUT_TIMES_LIST 1", "VEL_OUT_TIMES_LIST 1"], None, 0.5),
}

DROPPED = ("NUM_THREADS", "HOT_START_TIME", "AUTO_HOT_START_INTERVAL", "HOT_START_INTERVAL", "HOT_START_OUTPUT_FILE")


def write_cards(path, original, added, drop=()):
    """The original cards with `drop` removed and `added` before END_PARAMETERS."""
    out, done = [], False
    for line in original.split("\n"):
        words = line.split()
        if words and words[0] in DROPPED + tuple(drop):
            continue
        if not done and line.strip().startswith("END_PARAMETERS"):
            out += added
            done = True
        out.append(line)
    with open(path, "w") as f:
        f.write("\n".join(out))


def run(exe, folder, cards):
    env = dict(os.environ, GOMP_SPINCOUNT="10000", TAV_CELLS_PER_THREAD="1")
    p = subprocess.run([exe, cards], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, env=env)
    text = p.stdout.decode(errors="replace")
    with open(os.path.join(folder, "console_%d.txt" % len(glob.glob(os.path.join(folder, "console_*")))), "w") as f:
        f.write(text)
    if p.returncode != 0 or "ERROR" in text:
        print("tav2d %s in %s ended with status %d:\n%s" % (cards, folder, p.returncode, text[-3000:]))
        sys.exit(1)


def fresh(src, folder):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    shutil.copytree(src, folder)


def datasets(path):
    """Every OLVA-style dataset group of an HDF5 file: its path, times and values."""
    out = {}
    with h5py.File(path, "r") as f:
        def visit(name, obj):
            if isinstance(obj, h5py.Group) and "Times" in obj and "Values" in obj:
                out[name] = (np.array(obj["Times"][:]), np.array(obj["Values"][:]))
        f.visititems(visit)
    return out


def rows(path):
    """The rows of numbers of a text output (headers and blank lines left out)."""
    kept = []
    with open(path, errors="replace") as f:
        for line in f:
            try:
                [float(v) for v in line.split()]
            except ValueError:
                continue
            if line.split():
                kept.append(line.strip())
    return kept


def same_bits(a, b):
    if a.shape != b.shape or a.dtype != b.dtype:
        return False
    return a.tobytes() == b.tobytes()


def compare(straight, other, inputs, label):
    """Every output the straight run wrote, against `other`'s; the number of differences."""
    bad = 0
    produced = sorted(n for n in os.listdir(straight) if n not in inputs)
    for name in produced:
        a = os.path.join(straight, name)
        b = os.path.join(other, name)
        if name.endswith(".h5") and name != "Hot_Start.h5":
            if not os.path.exists(b):
                print("%s: %s is missing" % (label, name))
                bad += 1
                continue
            da, db = datasets(a), datasets(b)
            for key in sorted(da):
                ta, va = da[key]
                if key not in db:
                    print("%s: %s %s is missing" % (label, name, key))
                    bad += 1
                    continue
                tb, vb = db[key]
                if not same_bits(ta, tb):
                    print("%s: %s %s has the times %s, not %s" % (label, name, key, tb.tolist()[:12], ta.tolist()[:12]))
                    bad += 1
                elif not same_bits(va, vb):
                    differ = va.reshape(len(ta), -1) != vb.reshape(len(tb), -1)
                    first = int(np.argmax(differ.any(axis=1)))
                    print("%s: %s %s differs in %d values, first at %g h"
                          % (label, name, key, int(differ.sum()), ta[first]))
                    bad += 1
        elif name.endswith(".txt") and name != "TAV_DIAG.txt" and not name.startswith("console"):
            if not os.path.exists(b) or rows(a) != rows(b):
                print("%s: the rows of %s differ" % (label, name))
                bad += 1
    return bad


def main():
    exe, source, work, case = sys.argv[1:5]
    threads = [int(t) for t in sys.argv[5:]] or [1, 4]
    folder, cards, added, inside, after = CASES[case]
    src = os.path.join(source, folder)
    with open(os.path.join(src, cards)) as f:
        original = f.read()
    inputs = set(os.listdir(src))
    bad = 0
    first = None
    for n in threads:
        base = os.path.join(work, case, "t%d" % n)
        straight = os.path.join(base, "straight")
        fresh(src, straight)
        write_cards(os.path.join(straight, cards), original, added + ["NUM_THREADS %d" % n])
        run(exe, straight, cards)
        if first is None:
            first = straight
        else:
            bad += compare(first, straight, inputs, "%s, %d threads against %d" % (case, n, threads[0]))
        for at in (inside, after):
            if at is None:
                continue
            legs = os.path.join(base, "legs_%g" % at)
            fresh(src, legs)
            write_cards(os.path.join(legs, cards), original,
                        added + ["NUM_THREADS %d" % n, "HOT_START_TIME %.10g" % at, "DURATION_RUN %.10g" % at])
            run(exe, legs, cards)
            if not os.path.exists(os.path.join(legs, "Hot_Start.h5")):
                print("%s: the first leg wrote no hot-start file at %g h" % (case, at))
                sys.exit(1)
            write_cards(os.path.join(legs, cards), original,
                        added + ["NUM_THREADS %d" % n, "INITIAL_CONDITION_FILE Hot_Start.h5"],
                        drop=("INITIAL_CONDITION_FILE", "INITIAL_STARTUP_FILE"))
            run(exe, legs, cards)
            bad += compare(straight, legs, inputs, "%s restarted at %g h, %d threads" % (case, at, n))
    print("%s: %s" % (case, "every output of every restart is the straight run's, bit for bit" if bad == 0
                      else "%d outputs differ" % bad))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
