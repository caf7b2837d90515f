"""The case on one and on four threads: identical values in every dataset of the OLVA file and,
with the text outputs (iolva 0), byte-identical text files.

usage: check_wave_threads.py WORK_DIR TAV_EXE [option=value ...]
The options given (by their names in the options file's first line) are set in every run, so that
a case can also run the parts its own options leave out (e.g. ibk=2 iroll=1: the energy flux and
the surface roller)."""
import filecmp
import os
import sys

import h5py
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wave_check as wc

NAMES = wc.option_names()

work, exe = sys.argv[1], sys.argv[2]
fixed = dict(a.split("=") for a in sys.argv[3:])
opts = wc.options_line(work)
faults = wc.Faults()


def with_options(**kw):
    o = list(opts)
    for k, v in {**fixed, **kw}.items():
        o[NAMES.index(k)] = str(v)
    return " ".join(o)


runs = {}
for iolva in (1, 0):
    for iproc in (1, 4):
        runs[(iolva, iproc)] = wc.run_variant(work, exe, "olva%d_threads%d" % (iolva, iproc),
                                              with_options(iolva=iolva, iproc=iproc))

one, four = (os.path.join(runs[(1, p)], "case_out.h5") for p in (1, 4))
with h5py.File(one, "r") as a, h5py.File(four, "r") as b:
    names = sorted(a["Dataset"].keys())
    faults.expect(names == sorted(b["Dataset"].keys()), "the two files hold different datasets")
    faults.expect(len(names) > 0, "no dataset written")
    for n in names:
        va, vb = np.asarray(a["Dataset/%s/Values" % n]), np.asarray(b["Dataset/%s/Values" % n])
        same = va.shape == vb.shape and np.array_equal(va.view(np.uint32), vb.view(np.uint32))
        print("dataset %-22s identical bits: %s" % (n, same))
        faults.expect(same, "dataset %s differs between 1 and 4 threads" % n)

# Every file the run wrote but the log (whose times differ) and the console transcript.
skip = {"case.sim", "case.opt", "case.dep", "case.spc", "case.struct", "TAV_DIAG.txt", "console.txt", "case_out.h5"}
texts = sorted(f for f in os.listdir(runs[(0, 1)]) if f not in skip)
faults.expect("case.wav" in texts, "no wave field text file written")
for f in texts:
    same = filecmp.cmp(os.path.join(runs[(0, 1)], f), os.path.join(runs[(0, 4)], f), shallow=False)
    print("text file %-12s identical: %s" % (f, same))
    faults.expect(same, "text file %s differs between 1 and 4 threads" % f)
faults.report()
