#!/usr/bin/python3
"""Measures WAV files of the FM chip tests with numpy: prints one frequency in Hz per file.

Usage: opl3_measure.py MODE FILE [MODE FILE ...], each MODE one of
  pitch: the strongest frequency of the left channel
  am:    the rate of its amplitude modulation (tremolo)
  fm:    the rate of its frequency modulation (vibrato)
"""
import sys
import wave

import numpy as np


def read_left(path):
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        frames = w.readframes(w.getnframes())
        channels = w.getnchannels()
    data = np.frombuffer(frames, dtype="<i2").reshape(-1, channels)[:, 0].astype(np.float64)
    return data, rate


def peak_frequency(x, rate, low, high, pad=16):
    """Peak of the Hann-windowed, zero-padded spectrum, refined by a parabola through the log magnitudes."""
    x = x - x.mean()
    n = len(x) * pad
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)), n))
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    band = (freqs >= low) & (freqs <= high)
    i = int(np.argmax(np.where(band, spectrum, 0)))
    a, b, c = np.log(spectrum[i - 1:i + 2] + 1e-12)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return freqs[i] + offset * rate / n


def analytic(x):
    n = len(x)
    h = np.zeros(n)
    h[0] = 1
    h[1:(n + 1) // 2] = 2
    if n % 2 == 0:
        h[n // 2] = 1
    return np.fft.ifft(np.fft.fft(x - x.mean()) * h)


def decimate(x, rate, block):
    usable = len(x) // block * block
    return x[:usable].reshape(-1, block).mean(axis=1), rate / block


def main():
    args = sys.argv[1:]
    if not args or len(args) % 2:
        sys.exit("usage: opl3_measure.py MODE FILE [MODE FILE ...]")
    for mode, path in zip(args[0::2], args[1::2]):
        x, rate = read_left(path)
        if mode == "pitch":
            f = peak_frequency(x, rate, 20, rate / 2, pad=4)
        elif mode == "am":
            envelope, r = decimate(np.abs(analytic(x)), rate, 64)
            f = peak_frequency(envelope, r, 0.5, 50)
        elif mode == "fm":
            phase = np.unwrap(np.angle(analytic(x)))
            track, r = decimate(np.diff(phase) * rate / (2 * np.pi), rate, 64)
            f = peak_frequency(track, r, 0.5, 50)
        else:
            sys.exit("unknown mode " + mode)
        print("%.4f" % f)


if __name__ == "__main__":
    main()
