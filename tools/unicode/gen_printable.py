#!/usr/bin/env python3
"""Writes base/format/printable_ranges.inc: the code points that quoting keeps
as they are (letters, marks, numbers, punctuation, symbols and the ASCII
space), as inclusive ranges. Reads Debian's unicode-data package."""
import sys

KEPT = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No",
        "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So"}


def main(path="/usr/share/unicode/UnicodeData.txt", out="base/format/printable_ranges.inc"):
    kept = set([0x20])
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            cp, name, gc = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = cp
                continue
            lo = first if name.endswith(", Last>") else cp
            first = None
            if gc in KEPT:
                kept.update(range(lo, cp + 1))
    ranges = []
    for cp in sorted(kept):
        if ranges and ranges[-1][1] == cp - 1:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    import re
    with open(path.replace("UnicodeData.txt", "ReadMe.txt"), encoding="utf-8") as f:
        m = re.search(r"Version (\d+\.\d+\.\d+)", f.read())
    version = m.group(1) if m else "unknown version"
    with open(out, "w") as f:
        f.write("// generated from UnicodeData.txt (%s) by tools/unicode/gen_printable.py; do not edit\n"
                % version)
        for lo, hi in ranges:
            f.write("{0x%04X, 0x%04X},\n" % (lo, hi))
    print("%d ranges" % len(ranges))


if __name__ == "__main__":
    main(*sys.argv[1:])
