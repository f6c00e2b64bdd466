#!/usr/bin/python3
"""The sound measured as a mix is measured, against the game's targets (docs/sound.md).

  levels.py measure FILE.wav...
      loudness (BS.1770 integrated, libebur128), true peak, clipped samples and DC of each file
  levels.py loudest FILE.wav...
      the loudest 400 ms of each (momentary loudness, LUFS): how loud a short effect is heard
  levels.py alias FILE.wav...
      a one-second render of one voice (voice_NAME_CENTIHZ.wav): its aliases against its harmonics
  levels.py check SIM MAKE_REPLAYS SOUND_RENDER GOLDEN_DIR WORK_DIR
      renders the golden runs, a long steered game and every voice, and holds each figure to its
      threshold; one PASS or FAIL line a figure, then a summary; exit 1 on any failure

Needs /usr/bin/python3 with numpy and libebur128 (Debian's libebur128-dev)."""
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import wave

import numpy as np

RATE = 48000
FULL = 32768.0

# Targets: a played game at -18 +- 2 LUFS, true peak at most -1 dBTP, no sample at full scale,
# DC under 0.1 % of full scale, a voice's aliases at least 40 dB under its harmonics.
LOUDNESS, LOUDNESS_SPAN = -18.0, 2.0
TRUE_PEAK_MAX = -1.0
DC_MAX = 0.001
ALIAS_MAX = -40.0
# The steered game of the check: the fifth of the replay maker's runs, 2,881 updates.
STEERED_RUN = 5


def read_wav(path):
    with wave.open(path) as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2 or w.getframerate() != RATE:
            raise SystemExit(f"{path}: not 48 kHz 16-bit stereo")
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2)


def ebur128():
    name = ctypes.util.find_library("ebur128") or "libebur128.so.1"
    try:
        lib = ctypes.CDLL(name)
    except OSError as e:
        raise SystemExit(f"no libebur128 ({e}): install Debian's libebur128-dev (tools/install-deps.sh)")
    lib.ebur128_init.restype = ctypes.c_void_p
    lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.ebur128_add_frames_short.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_true_peak.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    return lib


MODE_I, MODE_TRUE_PEAK = (1 << 2) | 1, (1 << 5) | (1 << 4) | 1


def loudness_and_true_peak(lib, samples):
    """Integrated loudness (LUFS) and the highest true peak of both channels (dBTP)."""
    state = ctypes.c_void_p(lib.ebur128_init(2, RATE, MODE_I | MODE_TRUE_PEAK))
    data = np.ascontiguousarray(samples, dtype="<i2")
    lib.ebur128_add_frames_short(state, data.ctypes.data, len(data))
    lufs = ctypes.c_double()
    lib.ebur128_loudness_global(state, ctypes.byref(lufs))
    peak = 0.0
    for channel in (0, 1):
        p = ctypes.c_double()
        lib.ebur128_true_peak(state, channel, ctypes.byref(p))
        peak = max(peak, p.value)
    lib.ebur128_destroy(ctypes.byref(state))
    return lufs.value, (20 * np.log10(peak) if peak > 0 else -np.inf)


def momentary_max(lib, samples):
    """The loudest 400 ms of a short sound (LUFS): how loud an effect is heard."""
    lib.ebur128_loudness_momentary.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    state = ctypes.c_void_p(lib.ebur128_init(2, RATE, 1))
    data = np.ascontiguousarray(np.concatenate([samples, np.zeros((RATE // 2, 2), "<i2")]), dtype="<i2")
    best, hop = -np.inf, RATE // 100
    for at in range(0, len(data) - hop + 1, hop):
        part = np.ascontiguousarray(data[at : at + hop])
        lib.ebur128_add_frames_short(state, part.ctypes.data, hop)
        m = ctypes.c_double()
        lib.ebur128_loudness_momentary(state, ctypes.byref(m))
        best = max(best, m.value)
    lib.ebur128_destroy(ctypes.byref(state))
    return best


def figures(lib, path):
    s = read_wav(path)
    lufs, tp = loudness_and_true_peak(lib, s)
    clipped = int(np.count_nonzero((s == 32767) | (s == -32768)))
    dc = [float(np.mean(s[:, c])) / FULL for c in (0, 1)]
    return {"lufs": lufs, "tp": tp, "clipped": clipped, "dc": dc, "seconds": len(s) / RATE}


def describe(f):
    return (f"{f['lufs']:.1f} LUFS, true peak {f['tp']:.2f} dBTP, {f['clipped']} clipped, "
            f"DC {100 * f['dc'][0]:+.3f} % / {100 * f['dc'][1]:+.3f} %, {f['seconds']:.1f} s")


def alias_db(path):
    """Energy off the harmonics of the voice's note against the energy on them, in dB."""
    m = re.search(r"_(\d+)\.wav$", path)
    f0 = int(m.group(1)) / 100.0
    x = read_wav(path)[:, 0].astype(np.float64)
    x = x[len(x) // 10 :]  # past the attack
    x -= x.mean()
    spectrum = np.abs(np.fft.rfft(x * np.blackman(len(x)))) ** 2
    freq = np.arange(len(spectrum)) * RATE / len(x)
    # The window's main lobe is 3 bins a side; the pitch rounded to the phase step, a little more.
    width = 4 * RATE / len(x)
    on = np.zeros(len(spectrum), bool)
    for k in range(1, int((RATE / 2) / f0) + 1):
        on |= np.abs(freq - k * f0) <= width
    band = freq > 10
    return 10 * np.log10(spectrum[band & ~on].sum() / spectrum[band & on].sum()), f0


def check(sim, make_replays, sound_render, golden, work):
    lib = ebur128()
    failures = 0

    def report(ok, text):
        nonlocal failures
        print(("PASS: " if ok else "FAIL: ") + text)
        failures += 0 if ok else 1

    def run(*args, **kw):
        return subprocess.run(list(args), check=True, capture_output=True, text=True, **kw).stdout

    import shutil

    shutil.rmtree(work, ignore_errors=True)  # nothing of an earlier run
    os.makedirs(work)
    # Every golden run's audio, from its stored events.
    gold = os.path.join(work, "golden")
    os.makedirs(gold, exist_ok=True)
    run(sound_render, golden, gold)
    for name in sorted(n for n in os.listdir(gold) if n.endswith(".wav")):
        f = figures(lib, os.path.join(gold, name))
        ok = f["tp"] <= TRUE_PEAK_MAX and f["clipped"] == 0 and max(abs(d) for d in f["dc"]) < DC_MAX
        report(ok, f"golden run {name[:-4]}: {describe(f)}")
    # A long steered game, as the runner hears it.
    replays = os.path.join(work, "replays")
    os.makedirs(replays, exist_ok=True)
    run(make_replays, replays, str(STEERED_RUN))
    game_wav = os.path.join(work, "steered.wav")
    replay = os.path.join(replays, f"run-{STEERED_RUN:03d}.kdreplay")
    events = run(sim, "--replay", replay, "--sounds", "--audio", game_wav).splitlines()
    f = figures(lib, game_wav)
    ok = (abs(f["lufs"] - LOUDNESS) <= LOUDNESS_SPAN and f["tp"] <= TRUE_PEAK_MAX and f["clipped"] == 0
          and max(abs(d) for d in f["dc"]) < DC_MAX)
    report(ok, f"a steered game ({replay}): {describe(f)}")
    # At most one near-miss cue for each tree that passed the hero (from the trace).
    cues = passes_with_points(events)
    trees = trees_passed(run(sim, "--replay", replay, "--trace"))
    report(0 < cues <= trees, f"the steered game: {cues} near-miss cues for {trees} trees passed")
    # Each voice at its highest note.
    voices = os.path.join(work, "voices")
    run(sim, "--render-sounds", voices)
    for name in sorted(n for n in os.listdir(voices) if n.startswith("voice_")):
        db, f0 = alias_db(os.path.join(voices, name))
        report(db <= ALIAS_MAX, f"{name[6:-4]} at {f0:.1f} Hz: aliases {db:.1f} dB under the harmonics")
    print(f"sound levels: {'passed' if failures == 0 else f'{failures} failed'}")
    return 1 if failures else 0


def passes_with_points(events):
    """Cues the player sounds: each tree_passed after points since the one before."""
    cues, points = 0, 0
    for line in events:
        words = line.split()
        if len(words) < 3:
            continue
        if words[1] == "near_miss":
            points += int(words[2])
        elif words[1] == "tree_passed":
            cues += 1 if points > 0 else 0
            points = 0
        elif words[1] in ("touch", "game_start"):
            points = 0
    return cues


def trees_passed(trace):
    """Trees that went by the hero, counted from the trace: a tree (its kind and height) whose
    left edge passed x = -10, where its box stops meeting the hero's."""
    import json

    count, before = 0, []
    for line in trace.splitlines():
        state = json.loads(line)
        now = [tuple(o) for o in state.get("obstacles", [])] if state.get("scene") == "game" else []
        for kind, x, y in before:
            if x > -10 and any(k == kind and h == y and x - 40 <= nx <= -10 for k, nx, h in now):
                count += 1
        before = now
    return count


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "measure":
        lib = ebur128()
        for path in args:
            print(f"{path}: {describe(figures(lib, path))}")
    elif mode == "loudest":
        lib = ebur128()
        for path in args:
            print(f"{path}: loudest 400 ms {momentary_max(lib, read_wav(path)):.1f} LUFS")
    elif mode == "alias":
        for path in args:
            db, f0 = alias_db(path)
            print(f"{path}: {f0:.2f} Hz, aliases {db:.1f} dB")
    elif mode == "check" and len(args) == 5:
        sys.exit(check(*args))
    else:
        raise SystemExit(__doc__)


main()
