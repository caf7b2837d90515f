"""Checks a cell dataset group written by the model with h5py alone (not the model's reader).

usage: check_olva_layout.py FILE PATH scalar|vector NPOINTS NSTEPS UNITS COMPRESSION REFTIME
Prints every difference found and exits 1 when there is one.
"""
import sys

import h5py
import numpy as np

NULL = -999.0


def main():
    file, path, kind, npoints, nsteps, units, compression, reftime = sys.argv[1:9]
    npoints, nsteps, compression, reftime = int(npoints), int(nsteps), int(compression), float(reftime)
    vector = kind == "vector"
    faults = []

    def expect(ok, what):
        if not ok:
            faults.append(what)

    def text(v):
        v = np.asarray(v).reshape(-1)[0]
        return v.decode() if isinstance(v, bytes) else str(v)

    with h5py.File(file, "r") as f:
        expect(text(f["File Type"][()]) == "Olva", "root File Type is not Olva")
        g = f[path]
        a = g.attrs
        grouptype = np.asarray(a["Grouptype"])
        expect(grouptype.shape == (1,), "Grouptype is not a 1-element array")
        expect(text(grouptype) == ("DATASET VECTOR" if vector else "DATASET SCALAR"), "Grouptype " + text(grouptype))
        expect(text(a["TimeUnits"]) == "Hours", "TimeUnits " + text(a["TimeUnits"]))
        expect(text(a["DatasetUnits"]) == units, "DatasetUnits " + text(a["DatasetUnits"]))
        rt = np.asarray(a["Reftime"])
        expect(rt.dtype == np.float64 and float(rt.reshape(-1)[0]) == reftime, "Reftime %r" % rt)
        expect(int(np.asarray(a["DatasetCompression"]).reshape(-1)[0]) == compression, "DatasetCompression")
        if vector:
            expect(int(np.asarray(a["LocalCoords"]).reshape(-1)[0]) == 1, "LocalCoords")
            expect(int(np.asarray(a["DatasetLocationI"]).reshape(-1)[0]) == 0, "DatasetLocationI")
            expect(int(np.asarray(a["DatasetLocationJ"]).reshape(-1)[0]) == 0, "DatasetLocationJ")
        else:
            expect(int(np.asarray(a["DatasetLocation"]).reshape(-1)[0]) == 0, "DatasetLocation")

        times, values = g["Times"], g["Values"]
        expect(times.dtype == np.float64 and times.shape == (nsteps,), "Times %s %s" % (times.dtype, times.shape))
        shape = (nsteps, npoints, 2) if vector else (nsteps, npoints)
        expect(values.dtype == np.float32 and values.shape == shape, "Values %s %s" % (values.dtype, values.shape))
        nv = g["PROPERTIES/nullvalue"][()]
        expect(list(np.asarray(nv).reshape(-1)) == [NULL], "nullvalue %r" % nv)

        v = values[()]
        mins, maxs = g["Mins"][()], g["Maxs"][()]
        for s in range(nsteps):
            row = v[s]
            if vector:
                keep = (row[:, 0] != NULL) & (row[:, 1] != NULL)
                m = np.sqrt(row[keep, 0].astype(np.float64) ** 2 + row[keep, 1].astype(np.float64) ** 2)
            else:
                m = row[row != NULL].astype(np.float64)
            if m.size == 0:
                continue
            expect(abs(mins[s] - m.min()) <= 1e-6 * max(1.0, abs(m.min())), "Mins[%d] %r vs %r" % (s, mins[s], m.min()))
            expect(abs(maxs[s] - m.max()) <= 1e-6 * max(1.0, abs(m.max())), "Maxs[%d] %r vs %r" % (s, maxs[s], m.max()))

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
