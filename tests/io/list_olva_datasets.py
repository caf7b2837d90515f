"""Lists every dataset group of an OLVA file with h5py alone (not the model's reader).

usage: list_olva_datasets.py FILE
One line per dataset group, in path order:
  <path>|<kind scalar or vector>|<units>|<times, comma separated>|<values of the last step>
Values are written with repr of float32 (shortest exact), vector rows as u:v pairs.
"""
import sys

import h5py
import numpy as np


def text(v):
    v = np.asarray(v).reshape(-1)[0]
    return v.decode() if isinstance(v, bytes) else str(v)


def main():
    lines = []

    def visit(name, obj):
        if not isinstance(obj, h5py.Group) or "Grouptype" not in obj.attrs:
            return
        kind = text(obj.attrs["Grouptype"])
        if not kind.startswith("DATASET"):
            return
        vector = kind == "DATASET VECTOR"
        times = ",".join(repr(float(t)) for t in obj["Times"][()])
        last = obj["Values"][()][-1]
        if vector:
            vals = ",".join("%r:%r" % (float(np.float32(a)), float(np.float32(b))) for a, b in last)
        else:
            vals = ",".join(repr(float(np.float32(a))) for a in last)
        lines.append("%s|%s|%s|%s|%s" % (name, "vector" if vector else "scalar", text(obj.attrs["DatasetUnits"]),
                                          times, vals))

    with h5py.File(sys.argv[1], "r") as f:
        f.visititems(visit)
    for line in sorted(lines):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
