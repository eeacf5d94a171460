#!/usr/bin/python3
"""Writes the seed corpora of fuzz_net_server and fuzz_net_client: a join, a leave, hostile packets before the
hello, a repeated hello, a wait past the hello limit; the server's packets of a join and of a leave."""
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
