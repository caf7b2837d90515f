"""Interrupted runs of tav2d.

    check_interrupted.py <tav2d> <work dir> [kills (5)] [seed]

A channel of 20 x 4 cells between a tidal water level and an inflow writes its water level and
currents and a hot-start file at every step, so that a signal or a kill is likely to meet a write.

- SIGTERM and SIGINT, sent once the run has written a few outputs: the run ends with status 1, its
  "ERROR: The run was stopped by ..." line on the console and in TAV_DIAG.txt, and every output
  it announced is in the files, which read whole.
- SIGKILL at a random moment of the run, `kills` times: every .h5 file left (the global output and
  Hot_Start.h5) opens with h5py and every dataset in it reads whole; the hot-start file holds one
  step of each quantity, at a time the run wrote.

The seed of the random moments is printed, and may be given to repeat a failure.
"""
import os
import random
import signal
import subprocess
import sys
import time

import h5py
import numpy as np

NI, NJ = 20, 4


def write_inputs(d):
    os.makedirs(d, exist_ok=True)
    for name in os.listdir(d):
        os.remove(os.path.join(d, name))
    ident = lambda i, j: (j - 1) * NI + i
    with open(os.path.join(d, "chan.tel"), "w") as f:
        f.write("a channel of %d x %d cells of 50 m\n0.0 0.0 0.0 %d\n" % (NI, NJ, NI * NJ))
        for j in range(1, NJ + 1):
            for i in range(1, NI + 1):
                n = ident(i, j + 1) if j < NJ else 0
                e = ident(i + 1, j) if i < NI else 0
                s = ident(i, j - 1) if j > 1 else 0
                w = ident(i - 1, j) if i > 1 else 0
                f.write("%d %g %g 50 50  %d 0 %d 0 %d 0 %d 0  %g\n"
                        % (ident(i, j), 50 * i - 25, 50 * j - 25, n, e, s, w, 3.0 - 0.04 * i))
    with open(os.path.join(d, "chan.bid"), "w") as f:
        f.write("2\n%d\n%s\n%d\n%s\n" % (NJ, " ".join(str(ident(1, j)) for j in range(1, NJ + 1)),
                                         NJ, " ".join(str(ident(NI, j)) for j in range(1, NJ + 1))))
    with open(os.path.join(d, "west.xys"), "w") as f:
        f.write("XYS 1 49 \"west\"\n")
        for k in range(49):
            f.write("%g %g\n" % (k * 0.25, 0.3 * np.sin(2 * np.pi * k * 0.25 / 12.42)))
    with open(os.path.join(d, "east.xys"), "w") as f:
        f.write("XYS 1 2 \"east\"\n0 -5\n12 -5\n")
    with open(os.path.join(d, "chan.tavcards"), "w") as f:
        f.write("""TAV_VERSION               3.8
HYDRO_TIMESTEP            60
DURATION_RUN              1
DURATION_RAMP             0.1
MANNINGS_N_CONSTANT       0.025
NUM_THREADS               2
BOUNDARY_BEGIN
  CELLSTRING chan.bid 1
  WSE_BEGIN
    WSE_CURVE west.xys
  WSE_END
BOUNDARY_END
BOUNDARY_BEGIN
  CELLSTRING chan.bid 2
  FLUX_BEGIN
    FLUX_CURVE east.xys
    FLUX_UNITS m^3/s
  FLUX_END
BOUNDARY_END
TIME_LIST_1               1 0 1 0.016666667
WSE_OUT_TIMES_LIST        1
VEL_OUT_TIMES_LIST        1
AUTO_HOT_START_INTERVAL   0.016666667
END_PARAMETERS
""")


def start(d):
    return subprocess.Popen([TAV, "chan.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, bufsize=1)


def read_all(path):
    """Every dataset of an HDF5 file, read whole; a list of problems (empty when it reads)."""
    problems = []
    try:
        with h5py.File(path, "r") as f:
            def visit(name, obj):
                if isinstance(obj, h5py.Dataset):
                    try:
                        obj[()]
                    except Exception as e:  # noqa: BLE001 - any failure is the finding
                        problems.append("%s: %s: %s" % (path, name, e))
            f.visititems(visit)
    except Exception as e:  # noqa: BLE001
        problems.append("%s: %s" % (path, e))
    return problems


def h5_files(d):
    return sorted(os.path.join(d, n) for n in os.listdir(d) if n.endswith(".h5"))


def steps(path, dataset):
    with h5py.File(path, "r") as f:
        for name in f:
            g = f[name]
            if isinstance(g, h5py.Group) and dataset in g:
                return len(g[dataset]["Times"])
    return 0


def check_signal(sig, name, failures):
    d = os.path.join(WORK, "signal_" + name)
    write_inputs(d)
    p = start(d)
    # The console may reach the pipe in blocks: the run's first hot-start file tells that it is
    # inside its time loop.
    while p.poll() is None and not os.path.exists(os.path.join(d, "Hot_Start.h5")):
        time.sleep(0.005)
    p.send_signal(sig)
    console = p.communicate()[0]
    stop = [l for l in console.splitlines() if l.startswith("ERROR: The run was stopped by " + name)]
    log = open(os.path.join(d, "TAV_DIAG.txt")).read()
    announced = console.count("WRITING GLOBAL OUTPUT")
    print("%s: status %d, %d outputs announced, %s" % (name, p.returncode, announced, stop[0] if stop else "no stop line"))
    if p.returncode != 1:
        failures.append("%s: status %d, not 1" % (name, p.returncode))
    if len(stop) != 1 or stop[0] + "\n" not in log:
        failures.append("%s: no 'ERROR: The run was stopped by %s' line on the console and in the log" % (name, name))
    if "END OF SIMULATION" in console or announced >= 61:
        failures.append("%s: the run was not stopped early" % name)
    for path in h5_files(d):
        failures.extend(read_all(path))
    # Every output announced is in the files; the hot-start file is the last one written.
    for file, dataset in (("chan_wse.h5", "Water_Elevation"), ("chan_vel.h5", "Current_Velocity")):
        got = steps(os.path.join(d, file), dataset)
        if got != announced:
            failures.append("%s: %s holds %d steps of %s, %d were announced" % (name, file, got, dataset, announced))


def check_kill(k, rng, span, failures):
    d = os.path.join(WORK, "kill_%d" % k)
    write_inputs(d)
    delay = rng.uniform(0.0, span)
    p = subprocess.Popen([TAV, "chan.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    time.sleep(delay)
    ended = p.poll() is not None
    p.send_signal(signal.SIGKILL)
    p.wait()
    files = h5_files(d)
    problems = []
    for path in files:
        problems.extend(read_all(path))
    hs = os.path.join(d, "Hot_Start.h5")
    if os.path.exists(hs) and not problems:
        with h5py.File(hs, "r") as f:
            for q in ("Water_Pressure", "Current_Velocity"):
                if len(f["Datasets"][q]["Times"]) != 1:
                    problems.append("Hot_Start.h5: %s holds %d steps" % (q, len(f["Datasets"][q]["Times"])))
    print("kill %d after %.2f s%s: %s; %s" % (k, delay, " (the run had ended)" if ended else "",
                                             ", ".join(os.path.basename(f) for f in files) or "no .h5 files",
                                             "all read whole" if not problems else "; ".join(problems)))
    failures.extend(problems)


def main():
    failures = []
    for sig, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT")):
        check_signal(sig, name, failures)
    # The length of a whole run sets the span of the random moments.
    d = os.path.join(WORK, "whole")
    write_inputs(d)
    t0 = time.monotonic()
    whole = subprocess.run([TAV, "chan.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    span = time.monotonic() - t0
    print("a whole run: status %d in %.2f s" % (whole.returncode, span))
    if whole.returncode != 0:
        failures.append("the whole run ended with status %d" % whole.returncode)
    rng = random.Random(SEED)
    print("kills at random moments, seed %d" % SEED)
    for k in range(1, KILLS + 1):
        check_kill(k, rng, span, failures)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    TAV = os.path.abspath(sys.argv[1])
    WORK = os.path.abspath(sys.argv[2])
    KILLS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    SEED = int(sys.argv[4]) if len(sys.argv) > 4 else random.SystemRandom().randrange(1 << 30)
    sys.exit(main())
