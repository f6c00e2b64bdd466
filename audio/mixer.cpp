#include "audio/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace audio {

namespace {

// Each tone's noise from a seed of its own: a whoosh is the same whoosh whatever played
// before it.
uint32_t NoiseSeed(const Tone& tone) {
    return 0x9E3779B9u ^ (static_cast<uint32_t>(tone.centiHz) * 2654435761u) ^ static_cast<uint32_t>(tone.decayMs);
}

int32_t Saturate(int32_t v) { return std::min(32767, std::max(-32768, v)); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The DC blocker's pole, 1 - 2^-9: about 15 Hz.
constexpr int32_t kDcShift = 9;
// After a block it held down, the limiter lets the gain back by 1/64 of the way a block.
constexpr int32_t kReleaseShift = 6;

// About where the wave passes halfway between b and c (a four-point interpolation): a peak
// between two samples is seen as well as those on them.
inline int32_t Halfway(int32_t a, int32_t b, int32_t c, int32_t d) { return (9 * (b + c) - (a + d)) >> 4; }

}  // namespace

void Ramp::To(int32_t target) {
    if (target == target_) return;
    target_ = target;
    step_ = (target - value_) / kRampBlocks;
    blocksLeft_ = kRampBlocks;
}

void Ramp::Advance() {
    if (blocksLeft_ == 0) return;
    value_ = --blocksLeft_ == 0 ? target_ : value_ + step_;
}

void Mixer::PlayEffect(const Tone& tone, int32_t centiHz) {
    int32_t slot = kMusicVoices + kNamedVoices;
    for (int32_t i = slot; i < kVoices; ++i) {
        if (!voices_[i].Active()) {
            slot = i;
            break;
        }
        // Keeps the oldest start seen so far, in case no voice is free. Beginning at slot 6, a
        // busy run with starts 9, 7, 8 settles on slot 7; a free voice further on still wins.
        if (started_[i] < started_[slot]) slot = i;
    }
    started_[slot] = ++starts_;
    voices_[slot].Start(tone, centiHz, -1, NoiseSeed(tone));
}

void Mixer::PlayEffectOn(int32_t named, const Tone& tone, int32_t centiHz) {
    if (named < 0 || named >= kNamedVoices) return;
    voices_[kMusicVoices + named].Start(tone, centiHz, -1, NoiseSeed(tone));
}

void Mixer::PlayMusic(int32_t track, const Tone& tone, int32_t centiHz, int32_t holdMs, int32_t gain) {
    if (track < 0 || track >= kMusicVoices) return;
    musicGain_[track] = gain;
    voices_[track].Start(tone, centiHz, holdMs, NoiseSeed(tone));
}

void Mixer::ReleaseMusic(int32_t track) {
    if (track >= 0 && track < kMusicVoices) voices_[track].Release();
}

void Mixer::Release(Bus bus) {
    const int32_t first = bus == Bus::Music ? 0 : kMusicVoices;
    const int32_t last = bus == Bus::Music ? kMusicVoices : kVoices;
    for (int32_t i = first; i < last; ++i) voices_[i].Release();
}

void Mixer::Set(Ramp& ramp, int32_t value) {
    if (rendered_) ramp.To(value);
    else ramp.Jump(value);
}

void Mixer::Hold(Bus bus, bool held) {
    const int b = static_cast<int>(bus);
    holding_[b] = held;
    if (!held) held_[b] = false;
    Set(open_[b], held ? 0 : kUnity);
    if (held && open_[b].Value() == 0) held_[b] = true;
}

void Mixer::SetGain(Bus bus, int32_t gain) { Set(gain_[static_cast<int>(bus)], Clamp(gain, 0, kMaxGain)); }

void Mixer::SetMasterGain(int32_t gain) { Set(master_, Clamp(gain, 0, kUnity)); }

bool Mixer::Sounding() const {
    for (const Voice& voice : voices_) {
        if (voice.Active()) return true;
    }
    // The block still waiting in the limiter, or a blocker coming to rest.
    for (int32_t v : waiting_) {
        if (v != 0) return true;
    }
    for (int32_t out : dcOut_) {
        if (out < -128 || out > 127) return true;
    }
    return false;
}

int32_t Mixer::Allowed(int32_t peak) {
    return peak <= kCeiling ? kUnity : static_cast<int32_t>((static_cast<int64_t>(kCeiling) << 16) / peak);
}

void Mixer::LimitedOut(int16_t* stereo, int32_t start, int32_t end) const {
    for (int32_t i = 0; i < kControlBlock; ++i) {
        const int32_t g = start + (((end - start) * i) >> 5);
        for (int32_t c = 0; c < 2; ++c) {
            stereo[2 * i + c] = static_cast<int16_t>(
                Saturate(static_cast<int32_t>((static_cast<int64_t>(waiting_[2 * i + c]) * g) >> 16)));
        }
    }
}

void Mixer::RenderBlock(int16_t* stereo) {
    constexpr int32_t n = kControlBlock;
    const bool first = !rendered_;
    rendered_ = true;
    int32_t bus[2][2 * n];
    int32_t middle[2][n];  // what both sides of a bus hear alike
    // A library memset (the size read at run time): the compiler's own fill of arrays this
    // small is a slow string instruction.
    std::memset(bus, 0, static_cast<size_t>(blockBytes_) * 2);
    std::memset(middle, 0, static_cast<size_t>(blockBytes_));
    if (!held_[0]) {
        for (int32_t i = kMusicVoices; i < kVoices; ++i) voices_[i].Render(bus[0], middle[0], n, 256);
    }
    if (!held_[1]) {
        for (int32_t i = 0; i < kMusicVoices; ++i) voices_[i].Render(bus[1], middle[1], n, musicGain_[i]);
    }
    master_.Advance();
    int32_t from[2];
    int32_t to[2];
    bool quiet[2];
    for (int32_t b = 0; b < 2; ++b) {
        gain_[b].Advance();
        open_[b].Advance();
        to[b] = static_cast<int32_t>(
            ((static_cast<int64_t>(gain_[b].Value()) * master_.Value() >> 16) * open_[b].Value()) >> 16);
        static_assert(kMaxGain <= 4 * kUnity, "a bus's gain times a block's steps stays in 32 bits");
        // The bus's gain moves in a line from where the last block left it.
        from[b] = first ? to[b] : busGain_[b];
        busGain_[b] = to[b];
        if (holding_[b] && open_[b].Still() && open_[b].Value() == 0) held_[b] = true;
        // A held bus keeps its blocker as it was, to go on from there.
        quiet[b] = held_[b] && from[b] == 0;
    }
    // The buses scaled and summed, each side through its DC blocker (the pulses hold none of
    // their own; this takes what slides, envelopes and the noise leave). The leak rounds away
    // from zero, so that the blocker comes to rest at zero.
    int32_t next[2 * n];
    int32_t inL = dcIn_[0], inR = dcIn_[1];
    int32_t outL = dcOut_[0], outR = dcOut_[1];
    const int32_t ge = quiet[0] ? 0 : from[0];
    const int32_t gm = quiet[1] ? 0 : from[1];
    const int32_t de = quiet[0] ? 0 : to[0] - from[0];
    const int32_t dm = quiet[1] ? 0 : to[1] - from[1];
    for (int32_t i = 0; i < n; ++i) {
        const int64_t e = ge + ((de * i) >> 5);
        const int64_t m = gm + ((dm * i) >> 5);
        const int32_t effectsMiddle = middle[0][i];
        const int32_t musicMiddle = middle[1][i];
        const int32_t xL = static_cast<int32_t>(
            ((bus[0][2 * i] + effectsMiddle) * e + (bus[1][2 * i] + musicMiddle) * m) >> 16);
        const int32_t xR = static_cast<int32_t>(
            ((bus[0][2 * i + 1] + effectsMiddle) * e + (bus[1][2 * i + 1] + musicMiddle) * m) >> 16);
        // Times 256, not a shift: the difference is often negative.
        outL += (xL - inL) * 256 - ((outL >> kDcShift) + (outL > 0 ? 1 : 0));
        outR += (xR - inR) * 256 - ((outR >> kDcShift) + (outR > 0 ? 1 : 0));
        inL = xL;
        inR = xR;
        next[2 * i] = (outL + 128) >> 8;
        next[2 * i + 1] = (outR + 128) >> 8;
    }
    dcIn_[0] = inL, dcIn_[1] = inR;
    dcOut_[0] = outL, dcOut_[1] = outR;
    static_assert(kControlBlock == 32, "the gain's line across a block is in 1/32");
    // The limiter: the waiting block goes out now that the next one is known. Its highest
    // point, halfway points included (those at its end need the next block's first samples),
    // sets the gain it may have; the gain moves in a line across the block, never above what
    // this block or the next allow.
    int32_t nextPeak = 0;
    for (int32_t i = 0; i < 2 * n; ++i) nextPeak = std::max(nextPeak, std::abs(next[i]));
    // A halfway point is at most 5/4 of the highest of its four samples: only near the
    // ceiling are they worked out.
    int32_t around = waitingPeak_;
    for (int32_t c = 0; c < 2; ++c) {
        around = std::max({around, std::abs(before_[c]), std::abs(next[c]), std::abs(next[2 + c])});
    }
    int32_t peak = waitingPeak_;
    if (around + around / 4 >= kCeiling) {
        for (int32_t c = 0; c < 2; ++c) {
            int32_t line[n + 3];  // the sample before the block, the block, the next two
            line[0] = before_[c];
            for (int32_t i = 0; i < n; ++i) line[i + 1] = waiting_[2 * i + c];
            line[n + 1] = next[c];
            line[n + 2] = next[2 + c];
            for (int32_t i = 1; i <= n; ++i) {
                peak = std::max(peak, std::abs(Halfway(line[i - 1], line[i], line[i + 1], line[i + 2])));
            }
        }
    }
    for (int32_t c = 0; c < 2; ++c) before_[c] = waiting_[2 * (n - 1) + c];
    const int32_t allowed = std::min(waitingAllowed_, Allowed(peak));
    const int32_t start = std::min(limit_, allowed);
    const int32_t recovered = start + ((kUnity - start) >> kReleaseShift);
    const int32_t end = std::min({recovered, allowed, Allowed(nextPeak)});
    if (start == kUnity && end == kUnity) {
        // Nothing to hold down, mostly.
        for (int32_t i = 0; i < 2 * n; ++i) stereo[i] = static_cast<int16_t>(Saturate(waiting_[i]));
    } else {
        LimitedOut(stereo, start, end);
    }
    limit_ = end;
    waitingAllowed_ = Allowed(nextPeak);
    waitingPeak_ = nextPeak;
    std::memcpy(waiting_, next, sizeof next);
}

}  // namespace audio
