"""The sediment set-up of a whole run.

    check.py <tav2d> <make_sed_case> <work dir>
    check.py example <tav2d> <examples/graded_bed> <work dir>

1. bay.tavcards on the generated inputs: exit status 0; the sediment block of the run summary
   equals summary.golden on the console and, identically, in TAV_DIAG.txt; the planted cell's
   hard-bottom warning is there, with its depths.
2. The same control file naming a median dataset that is not in bed.h5: exit status 1 after the
   lines that name the missing dataset, on the console and in the log.
The example: the shipped graded beach runs (status 0) and its summary reports its two layers,
the second for the four under it.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def block(lines):
    """The sediment block: the empty line before "Sediment Transport:" up to the next empty line."""
    for i in range(1, len(lines)):
        if lines[i].startswith("Sediment Transport:") and lines[i - 1] == "":
            out = [""]
            for line in lines[i:]:
                if line == "":
                    break
                out.append(line)
            return out
    return []


def run(exe, work, cards):
    p = subprocess.run([exe, cards], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, timeout=300)
    with open(os.path.join(work, "TAV_DIAG.txt")) as f:
        log = f.read().splitlines()
    return p.returncode, p.stdout.splitlines(), log


def contains(lines, want):
    """Whether `want` appears in `lines` as consecutive lines."""
    n = len(want)
    return any(lines[i:i + n] == want for i in range(len(lines) - n + 1))


def example(exe, src, work):
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(src, work)
    status, con, log = run(exe, work, "graded_bed.tavcards")
    got = block(con)
    failures = []
    if status != 0:
        failures.append("exit status %d\n%s" % (status, "\n".join(con)))
    if got != block(log):
        failures.append("the console's sediment block differs from the log's")
    for line in ("   Bed Layer:  1", "   Bed Layers:  2 -  5", "    D50 Dataset Path:           Grid/Datasets/D50_sub"):
        if line not in got:
            failures.append("the summary lacks %r" % line)
    for f in failures:
        print("FAIL:", f)
    print("graded_bed example:", "failed" if failures else "passed")
    return 1 if failures else 0


def main():
    if sys.argv[1] == "example":
        return example(*sys.argv[2:5])
    exe, gen, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(os.path.join(HERE, "bay.tavcards"), work)
    subprocess.run([gen], cwd=work, check=True)
    failures = []

    status, con, log = run(exe, work, "bay.tavcards")
    if status != 0:
        failures.append("bay.tavcards: exit status %d\n%s" % (status, "\n".join(con)))
    with open(os.path.join(HERE, "summary.golden")) as f:
        golden = f.read().splitlines()
    for name, lines in (("console", con), ("log", log)):
        got = block(lines)
        if got != golden:
            with open(os.path.join(work, name + "_summary.txt"), "w") as f:
                f.write("\n".join(got) + "\n")
            failures.append("the %s's sediment block differs from summary.golden (seen: %s)"
                            % (name, os.path.join(work, name + "_summary.txt")))
    warning = ["WARNING: Specified hard bottom above bed elevation", "  Cell:           30",
               "  Hard bottom depth:    2.20000005     m", "  Water Depth:    2.50000000     m",
               "  Setting bed elevation as hard bottom."]
    for name, lines in (("console", con), ("log", log)):
        if not contains(lines, warning):
            failures.append("the %s lacks the hard-bottom warning of cell 30" % name)

    # The grid is read under the control file's name: the second run has a directory of its own.
    missing = os.path.join(work, "missing")
    os.makedirs(missing)
    for name in ("bay.tel", "bed.h5"):
        shutil.copy(os.path.join(work, name), missing)
    with open(os.path.join(HERE, "bay.tavcards")) as f:
        text = f.read().replace("bed.h5 Bed/D50", "bed.h5 Bed/Missing")
    with open(os.path.join(missing, "bay.tavcards"), "w") as f:
        f.write(text)
    status, con, log = run(exe, missing, "bay.tavcards")
    stop = ["ERROR: Could not find percentile dataset ", "       File: bed.h5",
            "       Path: Bed/Missing", "Check input files and restart"]
    if status != 1:
        failures.append("the run without its median dataset: exit status %d, not 1" % status)
    for name, lines in (("console", con), ("log", log)):
        if not contains(lines, stop):
            failures.append("the %s of the run without its median dataset lacks the lines of the missing dataset:\n%s"
                            % (name, "\n".join(lines[-12:])))

    for f in failures:
        print("FAIL:", f)
    print("sediment set-up case:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
