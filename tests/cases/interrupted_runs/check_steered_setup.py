"""A steered run stopped by SIGTERM during its set-up, in the folder of a finished one.

    check_steered_setup.py <tav2d> <make_case> <work dir> [tries (8)] [seed]

The steered beach of the validation cases (make_case steered_beach) runs once to its end. Then the
same run starts again in that folder, `tries` times, each time sent SIGTERM at a random moment of
its first second (the set-up, whose coupled start runs the wave model once), and three more times
the moment the set-up's wave run begins to write its results (a temporary of the run appears, or
an earlier result changes). Whatever the moment:

- a stop "during the set-up" or "after the first wave run of the set-up" leaves every result of
  the finished run byte for byte (the wave run's outputs are held until the set-up is complete);
  at least one of the three timed tries stops after the first wave run;
- any later stop says where the run was, and every stop ends with status 1 and the ERROR line on
  the console and in TAV_DIAG.txt;
- a signal that comes before the run has taken its file names (and its handler) ends the process
  as it would any program: nothing of the earlier run may have changed then.

The seed of the random moments is printed, and may be given to repeat a failure.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import time

CARDS = "steered_beach.tavcards"


def results(d, inputs):
    """The bytes of every file the finished run left beside its inputs, its log aside."""
    out = {}
    for name in sorted(os.listdir(d)):
        p = os.path.join(d, name)
        if name in inputs or name == "TAV_DIAG.txt" or not os.path.isfile(p):
            continue
        with open(p, "rb") as f:
            out[name] = f.read()
    return out


def main():
    failures = []
    base = os.path.join(WORK, "finished")
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    subprocess.run([MAKE_CASE, "steered_beach", "steered_beach"], cwd=base, check=True)
    shutil.copy(CARDS_PATH, os.path.join(base, CARDS))
    inputs = set(os.listdir(base))
    whole = subprocess.run([TAV, CARDS], cwd=base, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    if whole.returncode != 0:
        print("FAIL the finished run ended with status %d" % whole.returncode)
        return 1
    before = results(base, inputs)
    rng = random.Random(SEED)
    print("steered runs stopped in their first second, seed %d, and as the wave run writes" % SEED)
    after_wave_run = 0
    for k in range(1, TRIES + 4):
        timed = k > TRIES
        d = os.path.join(WORK, "try_%d" % k)
        shutil.rmtree(d, ignore_errors=True)
        shutil.copytree(base, d)
        delay = rng.uniform(0.0, 1.0)
        stats = {n: os.stat(os.path.join(d, n)) for n in before}
        p = subprocess.Popen([TAV, CARDS], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if timed:
            stamp = lambda st: (st.st_ino, st.st_mtime_ns, st.st_size)  # noqa: E731
            t0 = time.monotonic()
            while p.poll() is None and time.monotonic() - t0 < 120:
                names = os.listdir(d)
                if any(n.endswith(".tmp%d" % p.pid) for n in names):
                    break
                try:
                    if any(stamp(os.stat(os.path.join(d, n))) != stamp(st) for n, st in stats.items()):
                        break
                except FileNotFoundError:
                    break
                time.sleep(0.001)
            delay = time.monotonic() - t0
        else:
            time.sleep(delay)
        p.send_signal(signal.SIGTERM)
        console = p.communicate()[0]
        stops = [l for l in console.splitlines() if l.startswith("ERROR: The run was stopped by SIGTERM")]
        where = stops[0][len("ERROR: The run was stopped by SIGTERM "):] if stops else "(no stop line)"
        after = results(d, inputs)
        changed = sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))
        print("try %d, SIGTERM after %.2f s%s: status %d, %s; changed: %s"
              % (k, delay, " (as the wave run wrote)" if timed else "", p.returncode, where,
                 ", ".join(changed) or "nothing"))
        if timed and where == "after the first wave run of the set-up":
            after_wave_run += 1
        if p.returncode == 0 and not stops:
            continue  # the run ended before the signal
        if p.returncode == -signal.SIGTERM and not stops:
            if changed:
                failures.append("try %d: killed before it took its handler, yet %s changed" % (k, ", ".join(changed)))
            continue
        if p.returncode != 1 or len(stops) != 1:
            failures.append("try %d: status %d, %d stop lines" % (k, p.returncode, len(stops)))
            continue
        with open(os.path.join(d, "TAV_DIAG.txt")) as f:
            if stops[0] + "\n" not in f.read():
                failures.append("try %d: the stop line is not in TAV_DIAG.txt" % k)
        if where in ("during the set-up", "after the first wave run of the set-up") and changed:
            failures.append("try %d: stopped %s, yet %s changed" % (k, where, ", ".join(changed)))
    if after_wave_run == 0:
        failures.append("no timed try stopped after the first wave run of the set-up")
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    TAV = os.path.abspath(sys.argv[1])
    MAKE_CASE = os.path.abspath(sys.argv[2])
    WORK = os.path.abspath(sys.argv[3])
    TRIES = int(sys.argv[4]) if len(sys.argv) > 4 else 8
    SEED = int(sys.argv[5]) if len(sys.argv) > 5 else random.SystemRandom().randrange(1 << 30)
    CARDS_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "validation", CARDS)
    os.makedirs(WORK, exist_ok=True)
    sys.exit(main())
