#!/usr/bin/python3
"""Writes the seed corpora of thornvel-gl's replication targets: fuzz_net_replication (player updates, readies and
entered-game packets to a server; map state, positions, deaths, readies and a compressed difference to a client),
the sectors of a difference), fuzz_net_replicationdiff (difference bodies: empty, a record, a deletion) and
fuzz_net_kick (ids)."""
import os
import struct

import lz4.block

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def record(sender, packet):
    return bytes([sender]) + struct.pack("<H", len(packet)) + bytes(packet)


def position(player):
    # position, previous position, velocity; angle, horizon, offset, latency, player, death value, in game
    return struct.pack("<9i4H3h", 1024, 2048, -512, 1024, 2048, -512, 0, 0, 0, 512, 100, 0, 20, player, 0, 1)


def sprite_record(index, status, sector, tile):
    actor = bytes(90)
    sprite = struct.pack("<3iHhbBBBBBbbhhhhhhhhhh", 64 * index, 0, 0, 0, tile, 0, 0, 32, 0, 32, 32, 0, 0,
                         sector, status, 0, -1, 0, 0, 0, 0, 0, 0)
    return actor + sprite + struct.pack("<h", index)


def difference(frm, to, changed, deleted):
    body = struct.pack("<4i", len(changed), len(deleted), frm, to) + b"".join(changed)
    return body + b"".join(struct.pack("<i", d) for d in deleted)


update = bytes([1]) + struct.pack("<i", 1) + bytes(20) + position(1)
put("fuzz_net_replication", "server.bin",
    bytes([0]) + record(0, update) + record(0, [9, 1]) + record(0, [10, 1]) + record(3, [9, 0]))
player_record = bytes([100]) + struct.pack("<Hhh", 257, 0, 0) + bytes(2 + 1 + 16 + 22 + 34) + bytes([1]) + \
    bytes(3) + bytes([0, 0, 0, 0, 0]) + struct.pack("<Hh", 20, 100) + position(0)
assert len(player_record) == 145
header = bytes([0, 1]) + struct.pack("<ihhiiB3xih", 0, 0, 0, 0, 0, 0, 12345, 0)
position_packet = bytes([5, 2]) + struct.pack("<6i", 1, 2, 3, 1, 2, 3) + bytes([0])
death = bytes([6, 2, 0, 5]) + struct.pack("<i", 777) + bytes([0])
body = difference(0, 4, [sprite_record(20, 1, 1, 120)], [5])
diff = bytes([11]) + struct.pack("<I", len(body)) + lz4.block.compress(body, store_size=False)
put("fuzz_net_replication", "client.bin",
    bytes([1]) + record(0, header + player_record) + record(0, position_packet) + record(0, death) +
    record(0, [9, 0]) + record(0, diff))

# An open door moving up, and a record of a sector no map has with a move too fast to take.
sectors = [struct.pack("<hH6i", 2, 0x8014, -4096, 0, -8192, -64, 0, 0),
           struct.pack("<hH6i", 4000, 20, 1 << 30, 0, 0, 70000, 0, 0)]
put("fuzz_net_replication", "sectors.bin",
    bytes([1]) + record(0, bytes([12]) + struct.pack("<3i", 0, 4, len(sectors)) + b"".join(sectors)))

put("fuzz_net_replicationdiff", "empty.bin", difference(0, 1, [], []))
put("fuzz_net_replicationdiff", "records.bin",
    difference(0, 2, [sprite_record(16, 1, 0, 100), sprite_record(4000, 4, 2, 101)], [3, 17]))
put("fuzz_net_replicationdiff", "bad.bin", difference(0, 3, [sprite_record(-1, 10, 9, 30720)], [-4, 20000]))

for name, text in [("first", b"7f000001"), ("second", b"7F000002"), ("none", b"zz"), ("wide", b"1ffffffff")]:
    put("fuzz_net_kick", name + ".bin", text)
