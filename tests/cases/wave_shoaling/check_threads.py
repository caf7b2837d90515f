"""The same case on one and on four threads: identical values in every dataset of the OLVA file,
and, with the text outputs (iolva 0), byte-identical text files."""
import filecmp
import os
import sys

import h5py
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wave_check as wc

work, exe = sys.argv[1], sys.argv[2]
opts = wc.options_line(work)
faults = wc.Faults()


def with_options(**kw):
    names = {"iolva": 21, "iproc": 22}
    o = list(opts)
    for k, v in kw.items():
        o[names[k]] = str(v)
    return " ".join(o)


runs = {}
for iolva in (1, 0):
    for iproc in (1, 4):
        runs[(iolva, iproc)] = wc.run_variant(work, exe, "olva%d_threads%d" % (iolva, iproc), with_options(iolva=iolva, iproc=iproc))

one, four = (os.path.join(runs[(1, p)], "case_out.h5") for p in (1, 4))
with h5py.File(one, "r") as a, h5py.File(four, "r") as b:
    names = sorted(a["Dataset"].keys())
    faults.expect(names == sorted(b["Dataset"].keys()), "the two files hold different datasets")
    faults.expect(len(names) > 0, "no dataset written")
    for n in names:
        va, vb = np.asarray(a["Dataset/%s/Values" % n]), np.asarray(b["Dataset/%s/Values" % n])
        faults.expect(va.shape == vb.shape and np.array_equal(va.view(np.uint32), vb.view(np.uint32)),
                      "dataset %s differs between 1 and 4 threads" % n)
        print("dataset %-22s identical bits: %s" % (n, np.array_equal(va, vb)))

texts = sorted(f for f in os.listdir(runs[(0, 1)]) if f.endswith(".wav") or f.endswith(".out"))
faults.expect("case.wav" in texts, "no wave field text file written")
for f in texts:
    same = filecmp.cmp(os.path.join(runs[(0, 1)], f), os.path.join(runs[(0, 4)], f), shallow=False)
    print("text file %-12s identical: %s" % (f, same))
    faults.expect(same, "text file %s differs between 1 and 4 threads" % f)
faults.report()
