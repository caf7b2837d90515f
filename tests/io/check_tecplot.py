"""Parses a Tecplot file the model wrote and checks it against expectations.

usage: check_tecplot.py FILE NZONES
Reads every zone: the title line, the variable lines (joined; names split on commas and quotes),
the zone line (its t="..." is the time), "i = N", then exactly nvars x N free-format numbers,
block by block. Checks NZONES zones, the number count and iwet in {0, 1}; the caller compares
the printed blocks with its fields (zs with p / 9.81). Prints per zone: "zone <t or -> <nvars> <N> <names>" and then
per variable "<name> <v1> <v2> ... <vN>" (float32 repr), exits 1 on a fault.
"""
import re
import sys

import numpy as np


def main():
    file, nzones = sys.argv[1], int(sys.argv[2])
    with open(file) as f:
        lines = f.read().split("\n")
    faults, out, k, zones = [], [], 0, 0
    while k < len(lines):
        if not lines[k].strip():
            k += 1
            continue
        if not lines[k].startswith(" title="):
            faults.append("line %d: no title line: %r" % (k + 1, lines[k]))
            break
        k += 1
        header = ""
        while not lines[k].lstrip().startswith("zone"):
            header += lines[k]
            k += 1
        names = [n for n in re.split(r'[,"\s]+', header.replace("variables =", "")) if n]
        zone = lines[k]
        m = re.search(r't="([^"]*)"', zone)
        t = m.group(1) if m else "-"
        k += 1
        m = re.match(r"^ i =\s*(\d+)\s*$", lines[k])
        if not m:
            faults.append("line %d: no point count: %r" % (k + 1, lines[k]))
            break
        n = int(m.group(1))
        k += 1
        need, nums = n * len(names), []
        while len(nums) < need and k < len(lines):
            if not lines[k].startswith(" "):
                faults.append("line %d does not begin with a blank" % (k + 1))
            nums += lines[k].split()
            k += 1
        if len(nums) != need:
            faults.append("zone %d: %d numbers, not %d" % (zones + 1, len(nums), need))
            break
        zones += 1
        out.append("zone %s %d %d %s" % (t, len(names), n, ",".join(names)))
        for j, name in enumerate(names):
            block = nums[j * n:(j + 1) * n]
            if name == "iwet" and any(v not in ("0", "1") for v in block):
                faults.append("iwet holds other values than 0 and 1")
            out.append(name + " " + " ".join(repr(float(np.float32(float(v)))) for v in block))
    if zones != nzones:
        faults.append("%d zones, not %d" % (zones, nzones))
    for line in out:
        print(line)
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
