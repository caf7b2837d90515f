"""Lists the dataset groups under "Dataset" of an OLVA file with h5py alone (not the model's reader).

usage: roller_datasets.py FILE
One line per dataset group, in name order:
  <name>|<Grouptype>|<location attributes>|<Reftime or ->|<times>|<values of the last step>
The location attributes are "DatasetLocation=v" or "DatasetLocationI=v,DatasetLocationJ=v" (those
present); times are comma separated; values are written with %.9g (exact for float32), vector rows
as u:v pairs.
"""
import sys

import h5py
import numpy as np


def text(v):
    v = np.asarray(v).reshape(-1)[0]
    return v.decode() if isinstance(v, bytes) else str(v)


def main():
    lines = []
    with h5py.File(sys.argv[1], "r") as f:
        data = f["Dataset"]
        for name in sorted(data.keys()):
            g = data[name]
            if not isinstance(g, h5py.Group):
                lines.append("%s|not a group|||" % name)
                continue
            kind = text(g.attrs["Grouptype"]) if "Grouptype" in g.attrs else "-"
            locs = ",".join("%s=%d" % (a, int(np.asarray(g.attrs[a]).reshape(-1)[0]))
                            for a in ("DatasetLocation", "DatasetLocationI", "DatasetLocationJ") if a in g.attrs)
            ref = "%.17g" % float(np.asarray(g.attrs["Reftime"]).reshape(-1)[0]) if "Reftime" in g.attrs else "-"
            times = ",".join("%.9g" % t for t in g["Times"][()]) if "Times" in g else ""
            vals = ""
            if "Values" in g and g["Values"].shape[0] > 0:
                last = g["Values"][()][-1]
                if kind == "DATASET VECTOR":
                    vals = ",".join("%.9g:%.9g" % (a, b) for a, b in last)
                else:
                    vals = ",".join("%.9g" % a for a in last)
            lines.append("|".join((name, kind, locs, ref, times, vals)))
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
