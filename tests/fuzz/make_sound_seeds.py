"""Writes the seed corpora of fuzz_soundformats and fuzz_vocxa from the sample sound files that the data writer
makes (run with /usr/bin/python3, given the thornvel-mkdata binary of a build)."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
# Seeds stay small: a cut file is as good a start as a whole one.
LIMIT = 8192


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data[:LIMIT])


with tempfile.TemporaryDirectory() as sample:
    subprocess.run([sys.argv[1], sample], check=True)
    for name in sorted(os.listdir(sample)):
        base, ext = os.path.splitext(name)
        if ext not in (".wav", ".voc", ".xa", ".flac", ".ogg", ".mod", ".it", ".s3m", ".xm", ".mtm"):
            continue
        with open(os.path.join(sample, name), "rb") as f:
            data = f.read()
        # The first byte holds the target's options: 4 loops (and 16 seeks) in fuzz_soundformats.
        put("fuzz_soundformats", name, bytes([0]) + data)
        if "loop" in base:
            put("fuzz_soundformats", base + "-looped" + ext, bytes([4 | 16]) + data)
        # fuzz_vocxa writes the headers itself: 1 picks VOC, 2 loops, 4 seeks.
        if ext == ".voc":
            put("fuzz_vocxa", name, bytes([1]) + data[26:])
            put("fuzz_vocxa", base + "-looped.voc", bytes([3]) + data[26:])
        if ext == ".xa":
            put("fuzz_vocxa", name, bytes([6]) + data[44:])
