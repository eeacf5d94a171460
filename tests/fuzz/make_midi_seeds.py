#!/usr/bin/python3
"""Writes the seeds of fuzz_midi: MIDI songs of both formats with EMIDI track choice, loops, system and meta
events, tempo and metre changes, mono mode, bends and drums, and damaged ones."""
import os
import struct
import sys


def quantity(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def event(delta, *data):
    return quantity(delta) + bytes(data)


def meta(delta, kind, data):
    return quantity(delta) + bytes([0xFF, kind]) + quantity(len(data)) + data


def end(delta=0):
    return meta(delta, 0x2F, b"")


def song(fmt, division, tracks, cut=0):
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    for t in tracks:
        out += b"MTrk" + struct.pack(">I", len(t)) + t
    return out[:len(out) - cut] if cut else out


def notes(channel, keys, length, velocity=100):
    out = b""
    for key in keys:
        out += event(0, 0x90 | channel, key, velocity) + event(length, 0x80 | channel, key, 64)
    return out


def plain():
    t = meta(0, 0x51, b"\x07\xA1\x20") + meta(0, 0x58, b"\x04\x02\x18\x08") + event(0, 0xC0, 24)
    t += notes(0, [60, 64, 67, 72], 96) + notes(9, [36, 38, 42, 46], 48) + end()
    return song(0, 96, [t])


def emidi():
    conductor = meta(0, 0x51, b"\x07\xA1\x20") + event(0, 0xBF, 118, 1) + event(960, 0xBF, 119, 127) + end()
    fm = event(0, 0xB0, 110, 4) + event(0, 0xB0, 116, 2) + notes(0, [60, 62], 120) + event(0, 0xB0, 117, 127) + end()
    other = event(0, 0xB1, 110, 2) + event(0, 0xB1, 111, 4) + notes(1, [48, 50], 240) + end()
    replaced = event(0, 0xB2, 112, 40) + event(0, 0xB2, 113, 70) + event(0, 0xC2, 5) + event(0, 0xB2, 7, 127)
    replaced += notes(2, [72, 74], 240) + end()
    return song(1, 480, [conductor, fm, other, replaced])


def events():
    t = event(0, 0x90, 60, 100) + bytes([3, 62, 90])  # running status
    t += quantity(0) + b"\xF0" + quantity(5) + b"\x7E\x7F\x09\x01\xF7"
    t += quantity(0) + b"\xFF\x01\x90" + b"x" * 144  # a meta length byte of 144
    t += event(2, 0xF6) + event(0, 0xA1, 62, 30) + event(0, 0xD1, 44) + event(1, 0xE2, 0, 127)
    t += event(0, 0xB1, 126, 1, 0) + event(0, 0xB0, 121, 0) + event(0, 0xB0, 101, 0) + event(0, 0xB0, 100, 0)
    t += event(0, 0xB0, 6, 24) + event(0, 0xE0, 127, 127) + event(4, 0x80, 60, 0) + event(0, 0xB0, 123, 0)
    t += event(0, 0xB0, 114, 1) + event(0, 0xB0, 115, 1) + end()
    return song(0, 120, [t])


def extremes():
    t = meta(0, 0x51, b"\x00\x00\x01") + meta(0, 0x51, b"\x00\x00\x00") + meta(0, 0x58, b"\x00\x1F")
    t += event(0x0FFFFFFF, 0x90, 60, 100) + end()
    return song(1, 0xFFFF, [t, end()])


def damaged():
    t = notes(0, [60, 61, 62], 10) + end()
    return song(0, 96, [t, t], cut=6)


def many_voices():
    tracks = []
    for channel in range(16):
        keys = [36 + channel * 3 + i for i in range(6)]
        t = b"".join(event(0, 0x90 | channel, k, 90) for k in keys)
        t += event(100, 0xB0 | channel, 123, 0) + end()
        tracks.append(t)
    return song(1, 96, tracks)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "fuzz_midi")
    os.makedirs(out, exist_ok=True)
    for name, data in (("plain", plain()), ("emidi", emidi()), ("events", events()), ("extremes", extremes()),
                       ("damaged", damaged()), ("voices", many_voices())):
        with open(os.path.join(out, name + ".mid"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
