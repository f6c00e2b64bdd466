#!/usr/bin/python3
"""Writes audio/blep_table.h: the band-limited step the square and saw voices add at each edge.

  /usr/bin/python3 tools/blep/blep_table.py > audio/blep_table.h

A windowed sinc (8 zero crossings a side, cut at 0.85 of half the rate, Blackman window) made
minimum-phase (so the correction starts at the edge and the voice needs no delay), summed into
a step; the table holds the step minus the ideal one, at 256 positions of the edge within a sample
(and the 257th, the next sample's first) for the 16 samples from the edge on, in 1/32768. The
numbers are written out so that every build reads the same integers."""
import numpy as np

ZEROS, PHASES, TAPS, CUT = 8, 256, 16, 0.85


def minimum_phase_step():
    n = 2 * ZEROS * PHASES + 1
    t = (np.arange(n) - (n - 1) / 2) / PHASES
    h = np.sinc(CUT * t) * CUT * np.blackman(n)
    size = 1 << 16
    cepstrum = np.fft.ifft(np.log(np.maximum(np.abs(np.fft.fft(h, size)), 1e-12))).real
    fold = np.zeros(size)
    fold[0] = 1
    fold[1 : size // 2] = 2
    fold[size // 2] = 1
    hm = np.fft.ifft(np.exp(np.fft.fft(cepstrum * fold))).real[:n]
    step = np.cumsum(hm)
    return step / step[-1]


def main():
    step = minimum_phase_step()
    rows = []
    for j in range(PHASES + 1):
        row = []
        for k in range(TAPS):
            i = int(round((k + j / PHASES) * PHASES))
            v = step[i] if i < len(step) else 1.0
            row.append(int(round((v - 1.0) * 32768)))
        rows.append(row)
    print("// Written by tools/blep/blep_table.py: the band-limited step's residual, in 1/32768, at")
    print("// kBlepPhases + 1 positions of an edge within a sample, for kBlepTaps samples from it.")
    print("#pragma once\n\n#include <cstdint>\n\nnamespace audio {\n")
    print(f"constexpr int32_t kBlepPhases = {PHASES};")
    print(f"constexpr int32_t kBlepTaps = {TAPS};")
    print("constexpr int16_t kBlep[kBlepPhases + 1][kBlepTaps] = {")
    for row in rows:
        print("    {" + ", ".join(str(v) for v in row) + "},")
    print("};\n\n}  // namespace audio")


main()
