#!/usr/bin/python3
"""Writes the seed corpora of fuzz_net_server, fuzz_net_client and fuzz_net_control: a join, a leave, hostile
packets before the hello, a repeated hello, a wait past the hello limit; the server's packets of a join and of a
leave; the control packets of a vote, a game start, chat, taunts and a forging client."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def event(op, peer, channel, data=b""):
    return bytes([op, peer, channel, len(data)]) + bytes(data)


CONNECT, RECEIVE, DISCONNECT, WAIT, HELLO = range(5)
put("fuzz_net_server", "join_leave.bin",
    event(CONNECT, 0, 0) + event(HELLO, 0, 2) + event(CONNECT, 1, 0) + event(HELLO, 1, 2) +
    event(RECEIVE, 0, 3, b"\x0f\x01hi") + event(RECEIVE, 1, 2, b"\x0e\x02") + event(DISCONNECT, 0, 0) +
    event(CONNECT, 2, 0) + event(HELLO, 2, 2))
put("fuzz_net_server", "hostile.bin",
    event(CONNECT, 0, 0) + b"".join(event(RECEIVE, 0, ch, bytes([t, 1, 1, 1, 1, 1, 1])) for ch in range(4)
                                    for t in (6, 7, 8, 9, 11, 12, 13, 15, 19)) +
    event(RECEIVE, 0, 2, b"\x0a\x51\x01\x01\x00\x00\x00\x00\x00") + event(DISCONNECT, 0, 0))
put("fuzz_net_server", "twice_idle.bin",
    event(CONNECT, 0, 0) + event(HELLO, 0, 2) + event(HELLO, 0, 2) + event(CONNECT, 1, 0) +
    event(WAIT, 0, 0, bytes(101)) + event(DISCONNECT, 1, 0))

def packet(channel, data):
    return bytes([channel, len(data)]) + bytes(data)


put("fuzz_net_client", "join.bin",
    packet(2, b"\x09\x00" + bytes(range(16))) + packet(2, b"\x07\x02\x00") + packet(2, b"\x06\x03\x03\x03\x02\x01\x00") +
    packet(2, b"\x08\x01\x02\x02\x03\x00") + packet(3, b"\x0f\x01hi") + packet(1, b"\x00" * 20))
put("fuzz_net_client", "bad.bin",
    packet(2, b"\x06\x03\xc8\x03\x02\x01\x00") + packet(2, b"\x07\x10\x00") + packet(2, b"\x08\x10\x01\x01\x01\x00") +
    packet(2, b"\x09") + packet(255, b"\x05"))


# fuzz_net_control: byte 0 = side (bit 0 client) | player count - 1 << 1; then sender, length, packet.
def control(sender, data):
    return bytes([sender, len(data)]) + bytes(data)


def opts(kind, caller, level, episode, skill=1, gametype=1):
    return bytes([kind, caller, level & 255, episode & 255, skill, 0, 1, 0, 1, 0, 0, 1, gametype])


def player_options(name, index):
    return bytes([14]) + name + bytes([0, 1, 1, 4, 9, 2]) + bytes(range(10)) + bytes([index])


put("fuzz_net_control", "server_vote.bin",
    bytes([2 << 1]) + control(1, opts(18, 1, 2, 1)) + control(2, b"\x11\x02\x01\x02") +
    control(1, player_options(b"Alice", 1)) + control(2, b"\x0f\xffBob: ^00hi\x02") + control(1, b"\x0d\x03\x01") +
    control(2, b"\x10x.map\x00\x02") + control(1, b"\x13\x01"))
put("fuzz_net_control", "client_game.bin",
    bytes([1 | (3 << 1)]) + control(0, opts(18, 2, 2, 1)) + control(0, b"\x11\x03\x00\x03") +
    control(0, b"\x13\x02") + control(0, opts(12, 0, 0, 0)) + control(0, player_options(b"Carol", 3)) +
    control(0, b"\x0f\xffCarol: ^00gg\x03") + control(0, b"\x10\x00\x00"))
put("fuzz_net_control", "hostile.bin",
    bytes([3 << 1]) + control(2, player_options(b"Mallory", 1)) + control(2, b"\x11\x01\x01\x01") +
    control(2, b"\x13\x01") + control(2, opts(12, 0, 0, 0)) + control(2, opts(18, 2, 200, 0xff, 1, 99)) +
    control(2, b"\x0d\xc8\x02") + control(2, b"\x0f\xffAlice: ^00hi\x02") +
    control(2, b"\x10../../x.map\x00\x02") + control(2, player_options(b"N" * 40, 2)))

# fuzz_net_tic: byte 0 = side (bit 0 client) | player count - 1 << 1; bytes 1-2 the players in the stream; then
# sender (255: gather a local tic), length, packet.
def tic(sender, data=b""):
    return bytes([sender, len(data)]) + bytes(data)


put("fuzz_net_tic", "master.bin",
    bytes([2 << 1, 0xFF, 0xFF]) + tic(1, b"\x01\x05") + tic(255) + tic(1, b"\x01\x01\x01\x00\x07\x00") +
    tic(2, b"\x02\x01\x84\x00\x01\x02\x03\x04\x05\x06\x07\x08\xaa") + tic(255) + tic(1, b"\x02\x01\x00\x00") +
    tic(1, b"\x01\x01\x00\x00\x01\x02\x03\x04\x05") + tic(2, b"\x02\x00\x00\x00"))
put("fuzz_net_tic", "client.bin",
    bytes([1 | (3 << 1), 0x0F, 0x00]) + tic(0, b"\x00\x05") +
    tic(0, b"\x00\x00\xfd\x05\x05\x02\x00\x01\x00\x04\x00\x40\x00\x99\x00\x22\x00\x00\x00\xab") + tic(255) +
    tic(0, b"\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00\x04") + tic(0, b"\x00\x00\x00\x00\x00\x00"))
