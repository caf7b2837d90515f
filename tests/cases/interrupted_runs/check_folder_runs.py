"""Runs that meet in a folder: a second run beside a first, runs killed outright, and what they leave.

    check_folder_runs.py <tav2d> <work dir> [kills (4)]

The channel of check_interrupted.py (20 x 4 cells, a tidal water level and an inflow, output and a
hot-start file at every step of a minute, an hour long).

- A second run of the same control file, started while the first is in its time loop, stops at
  once with status 1 and "ERROR: The folder <folder> is in use by another run: process <pid> ..."
  naming the folder and the first run's process, on the console only; the first runs on to its
  end as if alone: status 0, its log without a line of the second, its outputs with the times of
  one run, and no lock file left. A run of a copy of the inputs in a folder of its own runs beside
  it.
- A run killed outright leaves no lock behind: the next run in the folder runs.
- Temporaries of ended runs (name.tmp<pid>) go with the next run: those in its folder, that of its
  hot-start file in another folder, and the hot-start reader's copy beside the file it reads in
  another folder; a temporary of a living process stays, unless that process started after the
  temporary was written (its number was taken again); nothing else is touched. Then runs are
  killed as they write their hot-start file, or as they copy the one they resume from, and the
  next run leaves none of their temporaries.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

import h5py
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_interrupted import write_inputs  # noqa: E402


def start(d, cards="chan.tavcards", out=subprocess.PIPE):
    return subprocess.Popen([TAV, cards], cwd=d, stdin=subprocess.DEVNULL, stdout=out,
                            stderr=subprocess.STDOUT, text=True)


def wait_for(cond, seconds=120.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.002)
    return False


def temporaries(d, pid=None):
    tail = ".tmp%d" % pid if pid is not None else ".tmp"
    return sorted(n for n in os.listdir(d) if (n.endswith(tail) if pid is not None else tail in n))


def dead_pid():
    p = subprocess.Popen(["true"])
    p.wait()
    return p.pid


def set_duration(d, hours):
    path = os.path.join(d, "chan.tavcards")
    with open(path) as f:
        cards = f.read()
    old = "DURATION_RUN              1\n"
    assert old in cards
    with open(path, "w") as f:
        f.write(cards.replace(old, "DURATION_RUN              %g\n" % hours))
    return cards


def check_second_run(failures):
    # Three hours of steps of a minute: long enough for a second run to start beside the first.
    d = os.path.join(WORK, "second")
    write_inputs(d)
    set_duration(d, 3)
    other = os.path.join(WORK, "second_other")
    write_inputs(other)
    first = start(d)
    if not wait_for(lambda: os.path.exists(os.path.join(d, "Hot_Start.h5")) or first.poll() is not None):
        failures.append("second run: the first never wrote its hot-start file")
    if first.poll() is not None:
        failures.append("second run: the first ended before the second could start (status %d)" % first.returncode)
        return
    beside = start(other)
    second = subprocess.run([TAV, "chan.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=120)
    still = first.poll() is None
    out_first = first.communicate()[0]
    out_beside = beside.communicate()[0]
    errors = [l for l in second.stdout.splitlines() if l.startswith("ERROR")]
    print("second run: status %d while the first %s; %s" % (second.returncode, "ran" if still else "had ended",
                                                            errors[0] if errors else "no ERROR line"))
    want = "ERROR: The folder %s is in use by another run: process %d running" % (os.path.realpath(d), first.pid)
    if second.returncode != 1 or not errors or not errors[0].startswith(want):
        failures.append("second run: status %d, expected 1 and a line beginning %r" % (second.returncode, want))
    if not still:
        failures.append("second run: the first had ended before the second was refused: no test")
    if first.returncode != 0 or "END OF SIMULATION" not in out_first:
        failures.append("second run: the first ended with status %d" % first.returncode)
    if beside.returncode != 0:
        failures.append("second run: the run in a folder of its own ended with status %d" % beside.returncode)
    log = open(os.path.join(d, "TAV_DIAG.txt")).read()
    if "in use by another run" in log or log.count("TAV2D, Version") != 1:
        failures.append("second run: the first run's log holds lines of the second")
    for name, dataset in (("chan_wse.h5", "Water_Elevation"), ("chan_vel.h5", "Current_Velocity")):
        with h5py.File(os.path.join(d, name), "r") as f:
            times = [np.asarray(g[dataset]["Times"]) for g in f.values() if dataset in g][0]
        # Output every minute of the first hour (the time list's end), as one run writes it.
        if len(times) != 61 or np.any(np.diff(times) <= 0):
            failures.append("second run: %s holds %d times (61 expected), increasing: %s"
                            % (name, len(times), bool(np.all(np.diff(times) > 0))))
    if os.path.exists(os.path.join(d, "TAV_RUN.lock")):
        failures.append("second run: the first left its lock file")


def check_killed_lock(failures):
    d = os.path.join(WORK, "killed_lock")
    write_inputs(d)
    first = start(d, out=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(os.path.join(d, "Hot_Start.h5")) or first.poll() is not None)
    first.send_signal(signal.SIGKILL)
    first.wait()
    again = subprocess.run([TAV, "chan.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=120)
    print("a run after a killed one: status %d" % again.returncode)
    if again.returncode != 0:
        failures.append("killed lock: the run after a killed one ended with status %d: %s"
                        % (again.returncode, [l for l in again.stdout.splitlines() if "ERROR" in l]))


def touch(path, age=0.0):
    with open(path, "w") as f:
        f.write("left by a run\n")
    if age:
        t = time.time() - age
        os.utime(path, (t, t))


def check_left_temporaries(failures):
    d = os.path.join(WORK, "temporaries")
    write_inputs(d)
    hs = os.path.join(WORK, "temporaries_hs")
    out = os.path.join(WORK, "temporaries_out")
    for x in (hs, out):
        shutil.rmtree(x, ignore_errors=True)
        os.makedirs(x)
    # A hot-start file to resume from, in a folder of its own, made by a short run.
    cards = set_duration(d, 0.1)
    made = subprocess.run([TAV, "chan.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.STDOUT)
    if made.returncode != 0:
        failures.append("temporaries: the run that makes the hot-start file ended with status %d" % made.returncode)
        return
    shutil.move(os.path.join(d, "Hot_Start.h5"), os.path.join(hs, "start.h5"))
    with open(os.path.join(d, "chan.tavcards"), "w") as f:
        f.write(cards.replace("END_PARAMETERS", "INITIAL_CONDITION_FILE    '%s/start.h5'\n"
                              "HOT_START_OUTPUT_FILE     '%s/resumed.h5'\nEND_PARAMETERS" % (hs, out)))
    gone, kept = dead_pid(), dead_pid()
    sleeper = subprocess.Popen(["sleep", "300"])
    expect_gone = [os.path.join(d, "Hot_Start.h5.tmp%d" % gone), os.path.join(d, "chan_wse.h5.tmp%d" % gone),
                   os.path.join(hs, "temp.h5.tmp%d" % gone), os.path.join(out, "resumed.h5.tmp%d" % gone),
                   # A living process of that number started after the file was written: not its writer.
                   os.path.join(d, "Hot_Start.h5.tmp%d" % sleeper.pid)]
    expect_kept = [os.path.join(hs, "other.h5.tmp%d" % kept),   # another folder, another file
                   os.path.join(out, "other.h5.tmp%d" % kept),
                   os.path.join(hs, "temp.h5.tmp%d" % os.getpid()),  # a living writer
                   os.path.join(d, "notes.tmp"), os.path.join(d, "notes.tmpx%d" % kept)]
    for p in expect_gone:
        touch(p, age=3600.0 if p.endswith(".tmp%d" % sleeper.pid) else 0.0)
    for p in expect_kept:
        touch(p)
    run = subprocess.run([TAV, "chan.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    sleeper.kill()
    sleeper.wait()
    left = [p for p in expect_gone if os.path.exists(p)]
    lost = [p for p in expect_kept if not os.path.exists(p)]
    print("temporaries of ended runs: resumed run status %d; %d of %d left, %d of %d kept"
          % (run.returncode, len(left), len(expect_gone), len(expect_kept) - len(lost), len(expect_kept)))
    if run.returncode != 0:
        failures.append("temporaries: the resumed run ended with status %d: %s"
                        % (run.returncode, [l for l in run.stdout.splitlines() if "ERROR" in l]))
    for p in left:
        failures.append("temporaries: %s was left" % os.path.relpath(p, WORK))
    for p in lost:
        failures.append("temporaries: %s was removed" % os.path.relpath(p, WORK))


def kill_in_write(d, cards, name):
    """Starts a run and kills it as soon as its temporary `name`.tmp<pid> appears (a hot-start
    file's after the run's first one is whole); its pid, or None when it ended first."""
    p = start(d, cards, out=subprocess.DEVNULL)
    temp = os.path.join(d, "%s.tmp%d" % (name, p.pid))
    if name == "Hot_Start.h5":
        # The one left by the run before is replaced by this run's first: wait for that.
        first = os.path.join(d, name)
        before = os.stat(first).st_ino if os.path.exists(first) else None
        wait_for(lambda: (os.path.exists(first) and os.stat(first).st_ino != before) or p.poll() is not None)
    wait_for(lambda: os.path.exists(temp) or p.poll() is not None)
    hit = p.poll() is None
    p.send_signal(signal.SIGKILL)
    p.wait()
    return p.pid if hit and os.path.exists(temp) else None


def check_killed_writes(failures):
    d = os.path.join(WORK, "killed_writes")
    write_inputs(d)
    with open(os.path.join(d, "chan.tavcards")) as f:
        cards = f.read()
    with open(os.path.join(d, "resume.tavcards"), "w") as f:
        f.write(cards.replace("END_PARAMETERS", "INITIAL_CONDITION_FILE    Hot_Start.h5\nEND_PARAMETERS"))
    shutil.copy(os.path.join(d, "chan.tel"), os.path.join(d, "resume.tel"))
    hits = 0
    for k in range(KILLS):
        # A hot-start write of the first run, then the copy that a resumed run reads it from.
        for cards_name, temp_name in (("chan.tavcards", "Hot_Start.h5"), ("resume.tavcards", "temp.h5")):
            pid = kill_in_write(d, cards_name, temp_name)
            if pid is None:
                continue
            hits += 1
            later = subprocess.run([TAV, "resume.tavcards"], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
            left = temporaries(d, pid)
            print("kill %d of %s in its write of %s: the next run ended with status %d; left: %s"
                  % (k + 1, cards_name, temp_name, later.returncode, ", ".join(left) or "nothing"))
            if later.returncode != 0:
                failures.append("killed writes: the run after a kill ended with status %d: %s"
                                % (later.returncode, [l for l in later.stdout.splitlines() if "ERROR" in l]))
            failures.extend("killed writes: %s was left" % n for n in left)
    if hits == 0:
        failures.append("killed writes: no kill met a write")


def main():
    failures = []
    check_second_run(failures)
    check_killed_lock(failures)
    check_left_temporaries(failures)
    check_killed_writes(failures)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    TAV = os.path.abspath(sys.argv[1])
    WORK = os.path.abspath(sys.argv[2])
    KILLS = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    os.makedirs(WORK, exist_ok=True)
    sys.exit(main())
