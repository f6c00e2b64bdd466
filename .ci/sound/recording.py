#!/usr/bin/python3
"""What a recording of the sound server's monitor holds, against the renderer's start sound.

  recording.py REC.raw START.wav GAP_S

REC.raw is 48 kHz 16-bit stereo as parec writes it; GAP_S the seconds from the start key to M.
The recording's own clock places things: the whoosh (found with a normalised cross-correlation
of at least 0.9) is the start key; from it sound while the game plays, from GAP_S on silence.
Prints one PASS or FAIL line per finding; exits 1 on any failure."""
import sys
import wave

import numpy as np

RATE = 48000


def mono_raw(path):
    samples = np.fromfile(path, dtype="<i2").astype(np.float64)
    return samples.reshape(-1, 2).mean(axis=1)


def mono_wav(path):
    with wave.open(path) as w:
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return samples.reshape(-1, 2).mean(axis=1)


def best_match(signal, pattern):
    """The highest normalised cross-correlation of the pattern at any place in the signal."""
    n = len(pattern)
    if len(signal) < n:
        return 0.0, 0
    size = 1 << int(np.ceil(np.log2(len(signal) + n)))
    corr = np.fft.irfft(np.fft.rfft(signal, size) * np.conj(np.fft.rfft(pattern, size)), size)[: len(signal) - n + 1]
    energy = np.concatenate(([0.0], np.cumsum(signal * signal)))
    window = np.sqrt(np.maximum(energy[n:] - energy[:-n], 1e-9))
    score = corr / (window * np.sqrt(np.sum(pattern * pattern)))
    at = int(np.argmax(score))
    return float(score[at]), at


def main():
    rec, start_wav, gap_s = sys.argv[1], sys.argv[2], float(sys.argv[3])
    a = mono_raw(rec)
    failures = 0

    def report(ok, text):
        nonlocal failures
        print(("PASS: " if ok else "FAIL: ") + text)
        failures += 0 if ok else 1

    def part(begin, end):
        return a[max(0, int(begin * RATE)) : max(0, int(end * RATE))]

    # A null sink with nothing to play may hand over nothing: the recording's first sample is
    # no moment of the wall clock, so the start whoosh tells where the key was.
    whoosh = mono_wav(start_wav)
    score, at = best_match(a, whoosh)
    start_s = at / RATE
    report(score >= 0.9, f"the start whoosh as the renderer makes it: correlation {score:.3f}, "
                         f"at {start_s:.2f} s of the recording")
    playing = part(start_s, start_s + gap_s)
    rms = float(np.sqrt(np.mean(playing * playing))) if len(playing) else 0.0
    report(rms > 100, f"sound while the game plays: RMS {rms:.0f} of 32768 over {len(playing) / RATE:.1f} s")
    # The server's own buffer may still hold a little after M.
    after = part(start_s + gap_s + 0.5, len(a) / RATE)
    peak = float(np.max(np.abs(after))) if len(after) else -1.0
    report(len(after) > RATE // 2 and peak <= 2, f"silent after M: peak {peak:.0f} over {len(after) / RATE:.1f} s")
    sys.exit(1 if failures else 0)


main()
