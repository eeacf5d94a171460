#!/usr/bin/python3
"""Writes the seeds of fuzz_anm: small ANM files of one and two large pages with every run code."""
import os
import struct
import sys


def runs():
    out = bytearray()
    out += bytes([0, 40, 7])                      # fill
    out += bytes([3, 1, 2, 3])                    # copy
    out += bytes([128 + 20])                      # skip
    out += bytes([128]) + struct.pack('<H', 300)  # long skip
    out += bytes([128]) + struct.pack('<H', 0xC000 | 500) + bytes([9])  # long fill
    out += bytes([128]) + struct.pack('<H', 0x8000 | 4) + bytes([4, 5, 6, 7])  # long copy
    out += bytes([128, 0, 0])                     # end
    return bytes(out)


def record(extra):
    head = bytes([0, 1 if extra else 0]) + struct.pack('<H', len(extra))
    pad = b'\0' if len(extra) & 1 else b''
    return head + extra + pad + runs()


def anm(pages):
    header = bytearray(b'LPF \0\1') + struct.pack('<HI', len(pages), sum(len(p) for p in pages))
    header += bytes(0x100 - len(header))
    header += bytes((i * 3 + c) & 255 for i in range(256) for c in range(4))
    first = 0
    bodies = []
    for page in pages:
        data = b''.join(page)
        header += struct.pack('<HHH', first, len(page), len(data))
        body = struct.pack('<HHHH', first, len(page), len(data), 0)
        body += b''.join(struct.pack('<H', len(r)) for r in page) + data
        bodies.append(body)
        first += len(page)
    header += bytes(0xB00 - len(header))
    out = bytes(header)
    for i, body in enumerate(bodies):
        out += body
        if i + 1 < len(bodies):
            out += bytes(0xB00 + (i + 1) * 0x10000 - len(out))
    return out


def main():
    directory = os.path.join(sys.argv[1] if len(sys.argv) > 1 else 'tests/fuzz/corpus', 'fuzz_anm')
    os.makedirs(directory, exist_ok=True)
    seeds = {
        'one_page.anm': anm([[record(b''), record(b'abc')]]),
        'two_pages.anm': anm([[record(b'')], [record(b'xy'), record(b'')]]),
        'no_pages.anm': anm([]),
    }
    for name, data in seeds.items():
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(data)


main()
