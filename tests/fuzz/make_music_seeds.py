"""Writes the seed corpora of fuzz_rts (small taunt banks: good ones, an 8-character name, a huge count,
offsets outside the file) and fuzz_mapmusic (map names short, at the 256-byte edge and beyond). Run with
/usr/bin/python3."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def bank(lumps, count=None, directory=None):
    body = b""
    places = []
    for name, data in lumps:
        places.append((12 + len(body), len(data)))
        body += data
    table = b"".join(struct.pack("<ii8s", o, s, n) for (o, s), (n, _) in zip(places, lumps))
    d = 12 + len(body) if directory is None else directory
    c = len(lumps) if count is None else count
    return b"IWAD" + struct.pack("<ii", c, d) + body + table


def tone(n):
    # A tiny 8-bit WAV: enough for the effect layer to start a voice.
    samples = bytes((128 + (40 if (i // (4 + n)) % 2 else -40)) & 255 for i in range(64))
    fmt = struct.pack("<HHIIHH", 1, 1, 11025, 11025, 1, 8)
    riff = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(riff)) + riff


lumps = [(b"T%d" % n, tone(n)) for n in range(11)]
put("fuzz_rts", "eleven.rts", bank(lumps))
put("fuzz_rts", "eightchars.rts", bank([(b"ENTRY0", tone(0)), (b"EIGHTCHR", tone(1))]))
put("fuzz_rts", "hugecount.rts", bank(lumps[:3], count=0x7FFFFFFF))
put("fuzz_rts", "directorypastend.rts", bank(lumps[:3], directory=0x7FFFFFF0))
outside = bytearray(bank(lumps[:4]))
d = struct.unpack_from("<i", outside, 8)[0]
struct.pack_into("<ii", outside, d + 16, 0x7FFFFF00, 64)
struct.pack_into("<ii", outside, d + 32, 20, 0x7FFFFFFF)
put("fuzz_rts", "lumpsoutside.rts", bytes(outside))
put("fuzz_rts", "short.rts", b"IWAD\x01\x00")

put("fuzz_mapmusic", "plain", b"maps/e1.map")
put("fuzz_mapmusic", "dots", b"maps/./x/../e1.map")
put("fuzz_mapmusic", "song", b"song.mid")
for n in (249, 250, 251, 255, 256, 300, 1100):
    put("fuzz_mapmusic", "long%d" % n, b"m" * (n - 4) + b".map")
