#!/usr/bin/python3
"""Reads a savegame without the program's code: prints the header fields, the picture's size and first bytes, and
the names of the four tables in order (each table's data skipped by its own walk of plain values and blocks)."""
import struct
import sys

import lz4.block


def main(path):
    data = open(path, "rb").read()
    (magic, major, minor, pointer, byte_version, user, crc, plain, diffs, pack, flags, tics, snap, title, players,
     episode, level, skill, mapname) = struct.unpack("<11sBBBHIIBBBBii32sBBBB256s", data[:328])
    print("magic", magic.decode())
    print("version", major, minor, "pointer", pointer & 0x7F, "automatic", pointer >> 7)
    print("byteversion", byte_version, "user", user, "crc", "%08x" % crc, "plain", plain)
    print("demo", diffs, pack, flags, tics, "snapshot", snap)
    print("title", title.split(b"\0")[0].decode())
    print("game", players, episode, level, skill, mapname.split(b"\0")[0].decode())
    offset = struct.unpack("<i", data[328:332])[0]
    if offset:
        length = struct.unpack("<i", data[332:336])[0]
        picture = lz4.block.decompress(data[336:336 + length], uncompressed_size=64000)
        print("picture", len(picture), picture[:4].hex(), "end", 336 + length, "offset", offset)
    else:
        offset = 332
    # The first table walked row by row: plain values up to 8 bytes, every larger row one LZ4 block.
    assert data[offset:offset + 8] == b"blK:udnt"
    offset += 8
    widths = [4, 4, 256, 4, 4, 1, 4, 4, 4, 2, 2, 4, 4, 4, 1, 4, 4, 2, 1, 4, 4, 4, 4, 4, 2, 256, 64, 4, 4]
    values = []
    for width in widths:
        if width <= 8:
            values.append(int.from_bytes(data[offset:offset + width], "little", signed=True))
            offset += width
        else:
            length = struct.unpack("<i", data[offset:offset + 4])[0]
            values.append(lz4.block.decompress(data[offset + 4:offset + 4 + length], uncompressed_size=width))
            offset += 4 + length
    print("udnt players", values[0], "starts", values[1], "episode", values[3], "level", values[4],
          "skill", values[6], "seed", values[27] & 0xFFFFFFFF, "chain", values[26][:4].hex())
    names = ["blK:udnt"]
    for name in (b"blK:swsp", b"blK:scri", b"blK:anms", b"savegame_end"):
        at = data.find(name, offset)
        if at < 0:
            break
        names.append(name.decode())
        offset = at + len(name)
    print("tables", " ".join(names))
    print("end", offset == len(data))


main(sys.argv[1])
