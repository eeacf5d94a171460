#!/usr/bin/python3
"""Writes the seeds of fuzz_opl3: register scripts for a tone, a four-operator voice, the drums and a full buffer."""
import os
import struct
import sys

WRITE, QUEUE, STEP, RENDER = 0, 1, 2, 3


def command(kind, reg=0, value=0, count=0):
    return struct.pack(">BHB", kind | (count << 2), reg, value)


def operator_reg(base, op):
    k = op % 18
    return (op // 18) * 0x100 + base + (k // 6) * 8 + k % 6


def voice(op, kind, character=0x21, level=0, ad=0xF4, sr=0x45, wave=0):
    return b"".join(command(kind, operator_reg(b, op), v)
                    for b, v in ((0x20, character), (0x40, level), (0x60, ad), (0x80, sr), (0xE0, wave)))


def rate(hz):
    return struct.pack("<H", (hz + 20000) // 4)


def tone():
    s = voice(0, WRITE, ad=0x00, wave=2) + voice(3, WRITE)
    s += command(WRITE, 0xA0, 0x44) + command(WRITE, 0xB0, 0x32)
    return rate(44100) + s + command(RENDER, count=60) * 20 + command(WRITE, 0xB0, 0x12) + command(RENDER, count=60) * 20


def four_op():
    s = command(WRITE, 0x105, 3) + command(WRITE, 0x104, 0x3F)
    for op in (0, 3, 6, 9):
        s += voice(op, QUEUE, wave=op % 8, character=0xE1)
    s += command(QUEUE, 0xC0, 0x3F) + command(QUEUE, 0xC3, 0x31) + command(QUEUE, 0xD0, 17)
    s += command(QUEUE, 0xA0, 0x80) + command(QUEUE, 0xB0, 0x3A)
    return rate(48000) + s + command(STEP, count=63) * 30


def drums():
    s = b""
    for op in range(12, 18):
        s += voice(op, WRITE, ad=0xF6, sr=0x66)
    s += command(WRITE, 0xA7, 0x90) + command(WRITE, 0xB7, 0x15) + command(WRITE, 0xA8, 0x20) + command(WRITE, 0xB8, 0x19)
    s += command(WRITE, 0xBD, 0xFF)
    return rate(22050) + s + command(STEP, count=63) * 20 + command(WRITE, 0xBD, 0x00) + command(STEP, count=20)


def full_buffer():
    s = b"".join(command(QUEUE, 0xA0 + (i % 9), i & 0xFF) for i in range(1100))
    return rate(8000) + s + command(RENDER, count=63) * 10


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "fuzz_opl3")
    os.makedirs(out, exist_ok=True)
    for name, data in (("tone", tone()), ("fourop", four_op()), ("drums", drums()), ("fullbuffer", full_buffer())):
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
