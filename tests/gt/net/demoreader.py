#!/usr/bin/python3
"""Walks a demo without the program's code: the header's demo fields, then every block after the tables
("sYnC" with its seeds and records, "dIfF" with its body, "EnD!"), printing the tic each diff starts at, the
record count of each block and the tics recorded, which must be the header's count less one."""
import struct
import sys

import lz4.block


def main(path, players):
    data = open(path, "rb").read()
    diffs, pack, flags, tics = struct.unpack("<BBBi", data[25:32])
    print("header diffs", diffs, "pack", pack, "flags", flags, "tics", tics)
    at = data.find(b"savegame_end", 332)
    assert at > 0, "no end of the tables"
    offset = at + len(b"savegame_end")
    tic = 1
    records = 0
    diff_tics = []
    block_sizes = []
    while True:
        tag = data[offset:offset + 4]
        offset += 4
        if tag == b"EnD!":
            break
        if tag == b"dIfF":
            size = struct.unpack("<i", data[offset:offset + 4])[0]
            offset += 4
            if pack:
                length = struct.unpack("<i", data[offset:offset + 4])[0]
                body = lz4.block.decompress(data[offset + 4:offset + 4 + length], uncompressed_size=size)
                assert len(body) == size
                offset += 4 + length
            else:
                offset += size
            diff_tics.append(tic + 1)
            assert data[offset:offset + 4] == b"sYnC", "a diff is followed by records"
            continue
        assert tag == b"sYnC", "unknown tag %r at %d" % (tag, offset - 4)
        (n,) = struct.unpack("<H", data[offset:offset + 2])
        offset += 2
        assert 1 <= n <= 2520 and n % players == 0
        if flags & 2:
            offset += n
        if flags & 1:
            length = struct.unpack("<i", data[offset:offset + 4])[0]
            body = lz4.block.decompress(data[offset + 4:offset + 4 + length], uncompressed_size=20 * n)
            assert len(body) == 20 * n
            offset += 4 + length
        else:
            offset += 20 * n
        block_sizes.append(n)
        records += n
        tic += n // players
    print("diffs at", " ".join(str(t) for t in diff_tics[:4]), "count", len(diff_tics))
    print("blocks", " ".join(str(n) for n in block_sizes[:4]), "count", len(block_sizes))
    print("recorded", records // players, "header less one", tics - 1)
    print("end", offset == len(data))


main(sys.argv[1], int(sys.argv[2]))
