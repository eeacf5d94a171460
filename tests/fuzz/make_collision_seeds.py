#!/usr/bin/python3
"""Writes the seeds of fuzz_clipmap (small clip-map files) and fuzz_collision (maze seeds and query scripts)."""
import os
import random
import struct
import sys

SECTOR = "<hhiiHHhhbBBBhhbBBBBBhhh"
WALL = "<iihhhHhhbBBBBBhhh"
SPRITE = "<iiiHhbBBBBBbbhhhhhhhhhh"


def sector(first, count, ceil, floor, ceilflags=0):
    return struct.pack(SECTOR, first, count, ceil, floor, ceilflags, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)


def wall(x, y, nxt, backwall=-1, backsector=-1, lotag=0, hitag=0):
    return struct.pack(WALL, x, y, nxt, backwall, backsector, 0, 0, 0, 0, 0, 0, 0, 0, 0, lotag, hitag, -1)


def sprite(x, y, sect, picnum, ang=512, cstat=0):
    return struct.pack(SPRITE, x, y, 0, cstat, picnum, 0, 0, 0, 0, 64, 64, 0, 0, sect, 0, ang, -1, 0, 0, 0, 0, 0, 0)


def box(x1, y1, x2, y2):
    return [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]


def clip_map(blocks, markers):
    """An outer sector with one hole per block, each block an inner sector linked to its hole."""
    sectors, walls = [], []
    outer = box(-8192, -8192, 8192, 8192)
    holes = [[(x1, y1), (x1, y2), (x2, y2), (x2, y1)] for (x1, y1, x2, y2, _) in blocks]
    loops = [outer] + holes
    count = sum(len(l) for l in loops)
    base = 0
    outer_walls = []
    for loop in loops:
        for i, (x, y) in enumerate(loop):
            outer_walls.append([x, y, base + (i + 1) % len(loop), -1, -1])
        base += len(loop)
    inner_walls = []
    for b, (x1, y1, x2, y2, floor) in enumerate(blocks):
        first = count + 4 * b
        for i, (x, y) in enumerate(box(x1, y1, x2, y2)):
            inner_walls.append([x, y, first + (i + 1) % 4, -1, -1])
    all_walls = outer_walls + inner_walls
    # Link walls that run between the same points the other way.
    owner = [0] * len(outer_walls) + [1 + i // 4 for i in range(len(inner_walls))]
    for i, w in enumerate(all_walls):
        n = all_walls[w[2]]
        for j, v in enumerate(all_walls):
            m = all_walls[v[2]]
            if j != i and (v[0], v[1]) == (n[0], n[1]) and (m[0], m[1]) == (w[0], w[1]):
                w[3], w[4] = j, owner[j]
    sectors.append(sector(0, count, -8192, 0))
    for b, blk in enumerate(blocks):
        sectors.append(sector(count + 4 * b, 4, -8192, blk[4], 1))
    data = struct.pack("<iiiihhh", 7, 0, 0, 0, 0, 0, len(sectors)) + b"".join(sectors)
    data += struct.pack("<h", len(all_walls)) + b"".join(wall(*w) for w in all_walls)
    data += struct.pack("<h", len(markers)) + b"".join(sprite(*m) for m in markers)
    return data


def main():
    root = os.path.dirname(os.path.abspath(__file__))
    clip = os.path.join(root, "corpus", "fuzz_clipmap")
    coll = os.path.join(root, "corpus", "fuzz_collision")
    os.makedirs(clip, exist_ok=True)
    os.makedirs(coll, exist_ok=True)
    seeds = {
        "block.map": clip_map([(-256, -256, 256, 256, -2048)], [(0, 0, 1, 100)]),
        "two.map": clip_map([(-2048, -256, -1024, 256, -1024), (1024, -256, 2048, 256, -3000)],
                            [(-1536, 0, 1, 100), (1536, 0, 2, 101, 0)]),
        "chained.map": clip_map([(-2048, -256, -1024, 256, -1024), (1024, -256, 2048, 256, -3000)],
                                [(-1536, 0, 1, 100), (1536, 0, 2, 100, 1536, 2)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(clip, name), "wb") as f:
            f.write(data)
    rnd = random.Random(1234)
    for i in range(4):
        with open(os.path.join(coll, "walk%d.bin" % i), "wb") as f:
            f.write(bytes(rnd.randrange(256) for _ in range(64 + 96 * i)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
