#!/usr/bin/python3
"""The whole program, timed from outside: tav2d on the seiche basin of the flow-step benchmarks
(side x side cells of 100 m, 10 m deep, dt 10 s, no friction, no mixing, tilted 5 cm; "seiche:N"
of about N cells, "seiche:NXxNY" of NX columns and NY rows), on the same basin as a mesh of
triangles ("mesh:N": side x side squares of 100 m, each split in two, interior nodes moved by up to
a fifth of the spacing; "mesh_random:N" the same mesh with its nodes and elements numbered in a
pseudo-random order) and on the shipped coupled_beach example, at several thread counts, as a
user runs it (its own default waits). A step's time comes from the run's own step lines ("ntime=", read as they are written,
the console made line-buffered with stdbuf): the time from the start of the second step to the
start of the last, divided by the steps between, so that the set-up, the reading of the inputs,
the first step's factorising and the closing writes drop out, and a host that stalls during the
set-up does not move the figure. Rounds are interleaved (every case, thread count and executable once
per round), so that a host whose speed drifts treats them alike; the table gives the minimum and
the median over the rounds, the speed-up against one thread (medians), the outer iterations per
step (the mean over the timed steps, from the step's last iteration line), and, from a counting
build's tav2d (cmake -DTAV_SYNC_COUNT=ON), the synchronisation points per step and per outer
iteration and their phases.

  program_bench.py --make-case build-test/make_case --exe build-release/tav2d \\
      [--exe before=/path/tav2d ...] [--count-exe build-count/tav2d] [--cases seiche:100000,...] \\
      [--threads 1,2,4,8] [--rounds 3] [--busy 8] [--work DIR]

--busy N starts N one-thread runs of a long seiche beside the timed ones (every core busy) and
ends them afterwards. --smoke runs the smallest setting once, to keep the script working.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SEICHE_CARDS = """TAV_VERSION 3.8
{grid_card}HYDRO_TIMESTEP 10
DURATION_RUN {duration} sec
DURATION_RAMP 0
MANNINGS_N_CONSTANT 0.0
USE_WALL_FRICTION_TERMS OFF
USE_MIXING_TERMS OFF
INITIAL_CONDITION_FILE ic.h5
NUM_THREADS {threads}
END_PARAMETERS
"""


class Case:
    """A case's inputs in its own directory and the control file of a run of `steps` flow steps."""

    def __init__(self, name, work, make_case):
        self.name = name
        self.dir = os.path.join(work, name.replace(":", "_"))
        os.makedirs(self.dir, exist_ok=True)
        if name.startswith(("seiche:", "mesh:", "mesh_random:")):
            kind, size = name.split(":")
            self.kind = "seiche"
            self.grid_file = "basin.2dm" if kind != "seiche" else None
            if kind == "seiche" and "x" in size:
                nx, ny = (max(2, int(v)) for v in size.split("x"))
                args = ["bench_seiche", "basin", str(nx), str(ny)]
                self.cells = nx * ny
            elif kind == "seiche":
                side = max(2, round(int(size) ** 0.5))
                args = ["bench_seiche", "basin", str(side)]
                self.cells = side * side
            else:
                side = max(2, round((int(size) / 2) ** 0.5))
                args = ["bench_mesh", "basin", str(side)] + (["random"] if kind == "mesh_random" else [])
                self.cells = 2 * side * side
            # Enough steps to outweigh the host's noise and to pass the first second, after which
            # the program's waits follow the machine; few enough that the one-thread run of 10^6
            # cells stays under a minute.
            self.steps = 30 if self.cells <= 200000 else 8
            if not os.path.exists(os.path.join(self.dir, "ic.h5")):
                subprocess.run([make_case] + args, cwd=self.dir, check=True)
        elif name == "coupled_beach":
            self.kind = name
            src = os.path.join(ROOT, "examples", "coupled_beach")
            for f in os.listdir(src):
                shutil.copy(os.path.join(src, f), self.dir)
            with open(os.path.join(src, "coupled_beach.tavcards")) as f:
                self.cards = f.read()
            self.cells = 1320
            # Two hours: 720 flow steps, the hourly wave runs between them and the sediment.
            self.steps = 720
        else:
            sys.exit(f"program_bench.py: unknown case {name}")

    def control_file(self, steps, threads, tag):
        """The control file of a run in a directory of its own, beside links to the case's inputs (the
        grid is found by the control file's name)."""
        base = "basin" if self.kind == "seiche" else "coupled_beach"
        rundir = os.path.join(self.dir, f"run_{tag}_{threads}_{steps}")
        os.makedirs(rundir, exist_ok=True)
        for name in os.listdir(self.dir):
            src, dst = os.path.join(self.dir, name), os.path.join(rundir, name)
            if os.path.isfile(src) and not name.endswith(".tavcards") and not os.path.lexists(dst):
                os.symlink(src, dst)
        if self.kind == "seiche":
            grid_card = f"GRID_FILE {self.grid_file}\n" if self.grid_file else ""
            text = SEICHE_CARDS.format(duration=steps * 10, threads=threads, grid_card=grid_card)
        else:
            text = re.sub(r"(?m)^DURATION_RUN\s.*$", f"DURATION_RUN {steps * 10} sec", self.cards)
            text = f"NUM_THREADS {threads}\n" + text
        path = os.path.join(rundir, base + ".tavcards")
        with open(path, "w") as f:
            f.write(text)
        return path


def outer_iterations(console):
    """Outer iterations per step over the timed steps (the second to the one before the last): each
    step's last iteration line, the number that begins it."""
    per_step, last, in_step = [], None, False
    for line in console.splitlines():
        if line.startswith("ntime="):
            if last is not None:
                per_step.append(last)
            last, in_step = None, True
            continue
        m = re.match(r"\s+(\d+)(\s+[-+]?\d\.\d+E[-+]\d+){3}\s*$", line)
        if m and in_step:
            last = int(m.group(1))
    timed = per_step[1:]
    return statistics.mean(timed) if timed else None


def run(exe, cards, env):
    """Seconds per step of one run of tav2d on `cards` (from the start of its second step to the
    start of its last, by the console's step lines as they arrive) and its console."""
    cmd = [exe, os.path.basename(cards)]
    if shutil.which("stdbuf"):
        cmd = ["stdbuf", "-oL"] + cmd
    p = subprocess.Popen(cmd, cwd=os.path.dirname(cards), env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines, starts = [], []
    for line in p.stdout:
        if line.startswith("ntime="):
            starts.append(time.perf_counter())
        lines.append(line)
    p.wait()
    console = "".join(lines)
    if p.returncode != 0 or "ERROR" in console:
        sys.exit(f"program_bench.py: {exe} {cards} failed:\n{console[-2000:]}")
    if len(starts) < 3 or starts[-1] - starts[1] <= 0:
        sys.exit(f"program_bench.py: {exe} {cards}: too few steps timed (is the console buffered?)")
    return (starts[-1] - starts[1]) / (len(starts) - 2), console


def sync_counts(console):
    """The counting build's report: (points per step, per outer iteration, phase lines)."""
    total = None
    phases = []
    for line in console.splitlines():
        m = re.match(r"\s*SYNC (.+?) \| (\d+) (\d+) (\d+) (\d+) \| ([\d.]+) \| ([\d.]+) \| ([\d.]+)", line)
        if not m:
            continue
        row = (m.group(1), float(m.group(6)), float(m.group(7)), float(m.group(8)), int(m.group(5)))
        if m.group(1) == "total":
            total = row
        else:
            phases.append(row)
    return total, phases


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", action="append", default=[], help="[label=]path of a tav2d to time (repeatable)")
    ap.add_argument("--count-exe", help="tav2d of a counting build (-DTAV_SYNC_COUNT=ON)")
    ap.add_argument("--make-case", help="make_case of a test build (writes the seiche basins)")
    ap.add_argument("--cases", default="seiche:100000,seiche:1000x100,seiche:1000000,mesh:100000,"
                    "mesh_random:100000,coupled_beach")
    ap.add_argument("--threads", default="1,2,4,8")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--busy", type=int, default=0, help="one-thread runs kept going beside the timed ones")
    ap.add_argument("--cells-per-thread", type=int, help="TAV_CELLS_PER_THREAD of the runs (1: every run takes "
                    "the threads it asks for, to find where a team stops paying)")
    ap.add_argument("--work", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "program_bench"))
    ap.add_argument("--smoke", action="store_true", help="the smallest setting once")
    a = ap.parse_args()
    if a.smoke:
        a.cases, a.threads, a.rounds = "seiche:400,seiche:30x10,mesh_random:400", "1,2", 1
    exes = []
    for e in a.exe or ([a.count_exe] if a.count_exe else []):
        label, _, path = e.rpartition("=")
        exes.append((label or os.path.basename(os.path.dirname(os.path.abspath(path))), os.path.abspath(path)))
    if not exes:
        sys.exit("program_bench.py: give --exe (or --count-exe)")
    if any(c.startswith(("seiche", "mesh")) for c in a.cases.split(",")) and not a.make_case:
        sys.exit("program_bench.py: the seiche and mesh cases need --make-case")
    threads = [int(t) for t in a.threads.split(",")]
    os.makedirs(a.work, exist_ok=True)
    make_case = os.path.abspath(a.make_case) if a.make_case else None
    cases = [Case(c, a.work, make_case) for c in a.cases.split(",")]
    # The program's own waiting, as a user gets it: no wait policy of the caller's.
    env = {k: v for k, v in os.environ.items()
           if k not in ("OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "OMP_NUM_THREADS", "TAV_CELLS_PER_THREAD")}
    if a.cells_per_thread:
        env["TAV_CELLS_PER_THREAD"] = str(a.cells_per_thread)

    busy = []
    if a.busy > 0:
        load = Case("seiche:250000", a.work, make_case)
        for k in range(a.busy):
            # Each in a directory of its own: the runs write their results.
            cards = load.control_file(100000, 1, f"busy{k}")
            busy.append(subprocess.Popen([exes[0][1], os.path.basename(cards)], cwd=os.path.dirname(cards), env=env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL))
        time.sleep(5)
        # A load that has ended would leave the figures taken on a quiet machine.
        if any(p.poll() is not None for p in busy):
            for p in busy:
                p.kill()
            sys.exit("program_bench.py: the one-thread runs of the load did not keep going")
    try:
        with open("/proc/loadavg") as f:
            load_before = f.read().split()[0]
        times = {}  # (label, case, threads) -> seconds per step, one per round
        iters = {}  # (label, case) -> outer iterations per step (the same at every thread count)
        for _ in range(a.rounds):
            for case in cases:
                for t in threads:
                    for label, exe in exes:
                        per_step, console = run(exe, case.control_file(case.steps, t, label), env)
                        times.setdefault((label, case.name, t), []).append(per_step)
                        iters.setdefault((label, case.name), outer_iterations(console))
        with open("/proc/loadavg") as f:
            load_after = f.read().split()[0]
        counts = {}
        if a.count_exe:
            for case in cases:
                for t in threads:
                    _, console = run(os.path.abspath(a.count_exe), case.control_file(case.steps, t, "count"), env)
                    counts[(case.name, t)] = sync_counts(console)
    finally:
        for p in busy:
            p.kill()
            p.wait()

    print(f"load average (1 min) {load_before} before, {load_after} after; {len(busy)} busy one-thread runs beside; "
          f"{a.rounds} rounds; host {os.uname().nodename}, {os.cpu_count()} processors"
          + (f"; TAV_CELLS_PER_THREAD={a.cells_per_thread}" if a.cells_per_thread else ""))
    print()
    # Both speed-ups: the host's one-thread speed can swing by half within a sitting, and then the
    # medians' ratio says more about the host than the program; the minima's less so.
    print("| program | case | cells | threads | µs per step and cell, min | median | speed-up (median) "
          "| speed-up (min) | outer iterations per step | sync points per step | per outer iteration |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for label, _ in exes:
        for case in cases:
            base = base_min = None
            for t in threads:
                v = times[(label, case.name, t)]
                us = [1e6 * x / case.cells for x in v]
                med = statistics.median(us)
                if t == threads[0]:
                    base, base_min = med * threads[0], min(us) * threads[0]
                # The counting build is built from the first executable's code.
                total = counts.get((case.name, t), (None, []))[0] if label == exes[0][0] else None
                sync = f"{total[1]:.1f} | {total[2]:.1f}" if total else "- | -"
                it = iters.get((label, case.name))
                its = f"{it:.1f}" if it is not None else "-"
                print(f"| {label} | {case.name} | {case.cells} | {t} | {min(us):.3f} | {med:.3f} | "
                      f"{base / med:.2f} | {base_min / min(us):.2f} | {its} | {sync} |")
    if counts:
        print()
        print("Synchronisation points per outer iteration by phase (regions + barriers; "
              "point-to-point waits of the sweeps per step apart), counting build:")
        for case in cases:
            for t in threads:
                total, phases = counts[(case.name, t)]
                if not total:
                    continue
                parts = ", ".join(f"{p[0]} {p[2]:.1f}" for p in phases if p[2] > 0)
                print(f"- {case.name}, {t} threads: {total[2]:.1f} ({parts}); mean team {total[3]:.1f}")


if __name__ == "__main__":
    main()
