"""Lists the datasets below one group of an HDF5 file with h5py alone (not the model's reader).

usage: list_h5_tree.py FILE GROUP
One line per dataset, in path order (paths below GROUP):
  <path>|<numpy type>|<number of values>|<the values when there are at most 3, repr of each>
A missing group prints nothing.
"""
import sys

import h5py
import numpy as np


def main():
    lines = []
    with h5py.File(sys.argv[1], "r") as f:
        if sys.argv[2] not in f:
            return 0
        top = f[sys.argv[2]]

        def visit(name, obj):
            if not isinstance(obj, h5py.Dataset):
                return
            values = np.asarray(obj[()]).reshape(-1)
            shown = ",".join(repr(v.item()) for v in values) if values.size <= 3 else ""
            lines.append("%s|%s|%d|%s" % (name, values.dtype, values.size, shown))

        top.visititems(visit)
    for line in sorted(lines):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
