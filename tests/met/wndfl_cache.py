"""Reads a wind-to-flow coefficient cache as sequential unformatted records, little-endian,
each framed by its byte count before and after, independently of the program's reader, and
prints what it holds: "version v", "counts ncells ncellsD nrow ncol", then one line per cell
"i r c w11 w21 w12 w22" (the weights as %.9g, so every float bit shows). Exits 1 with the
reason on anything else: a count that differs, a record of the wrong length, bytes left over."""
import struct
import sys


def records(data):
    p = 0
    while p < len(data):
        if p + 4 > len(data):
            raise ValueError("cut count at byte %d" % p)
        (n,) = struct.unpack_from("<i", data, p)
        if n < 0 or p + 8 + n > len(data):
            raise ValueError("record of %d bytes at byte %d runs past the end" % (n, p))
        (m,) = struct.unpack_from("<i", data, p + 4 + n)
        if m != n:
            raise ValueError("counts %d and %d differ at byte %d" % (n, m, p))
        yield data[p + 4:p + 4 + n]
        p += 8 + n


def main(path):
    with open(path, "rb") as f:
        recs = list(records(f.read()))
    if len(recs) < 2 or len(recs[0]) != 4 or len(recs[1]) != 16:
        raise ValueError("header records of %s" % [len(r) for r in recs[:2]])
    (version,) = struct.unpack("<i", recs[0])
    counts = struct.unpack("<4i", recs[1])
    print("version %d" % version)
    print("counts %d %d %d %d" % counts)
    cells = recs[2:]
    if len(cells) != 2 * counts[1]:
        raise ValueError("%d cell records for %d cells" % (len(cells), counts[1]))
    for i in range(counts[1]):
        rc, w = cells[2 * i], cells[2 * i + 1]
        if len(rc) != 8 or len(w) != 16:
            raise ValueError("cell %d: records of %d and %d bytes" % (i + 1, len(rc), len(w)))
        print("%d %d %d %s" % ((i + 1,) + struct.unpack("<2i", rc) + (" ".join("%.9g" % v for v in struct.unpack("<4f", w)),)))


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except ValueError as e:
        print("bad cache: %s" % e)
        sys.exit(1)
