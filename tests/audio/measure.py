"""Measures each channel of 16-bit WAV files: the strongest frequency, the RMS with and without the mean, the peak.

Prints one line per channel: channel <index> <frequency Hz> <rms> <ac rms> <mean> <peak> <min> <max>; given
several files, a line "file <index>" before the channels of each.
"""
import sys
import wave

import numpy as np


def strongest_frequency(x, rate):
    # Hann window and eightfold zero padding, then a parabola through the log magnitudes around the peak.
    if len(x) < 16 or not np.any(x):
        return 0.0
    n = len(x)
    padded = 8 * (1 << (n - 1).bit_length())
    spectrum = np.abs(np.fft.rfft((x - x.mean()) * np.hanning(n), padded))
    k = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = np.log(spectrum[k - 1: k + 2] + 1e-30)
    delta = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    return (k + delta) * rate / padded


def measure(path):
    with wave.open(path, "rb") as w:
        channels, rate, frames = w.getnchannels(), w.getframerate(), w.getnframes()
        data = np.frombuffer(w.readframes(frames), dtype="<i2").astype(np.float64)
    data = data.reshape(-1, channels)
    for c in range(channels):
        x = data[:, c]
        rms = float(np.sqrt(np.mean(x * x))) if len(x) else 0.0
        ac = float(np.std(x)) if len(x) else 0.0
        print("channel %d %.6f %.6f %.6f %.6f %d %d %d" % (
            c, strongest_frequency(x, rate), rms, ac, float(x.mean()) if len(x) else 0.0,
            int(np.max(np.abs(x))) if len(x) else 0, int(x.min()) if len(x) else 0, int(x.max()) if len(x) else 0))


def main():
    paths = sys.argv[1:]
    for i, path in enumerate(paths):
        if len(paths) > 1:
            print("file %d" % i)
        measure(path)


main()
