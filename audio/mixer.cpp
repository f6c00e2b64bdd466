/*
 * Mixes a fixed set of voices into 16-bit stereo, one control block at a time. The play methods
 * pick a voice and start it; RenderBlock sums the voices of each bus, applies bus and master gain,
 * and adds the two buses. Voices 0 to 3 are the music tracks, 4 and 5 the named effects, 6 to 11
 * the shared effects, and the loops below rely on that order.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

// Each tone's noise from a seed of its own: a whoosh is the same whoosh whatever played
// before it.
uint32_t NoiseSeed(const Tone& tone) {
    return 0x9E3779B9u ^ (static_cast<uint32_t>(tone.centiHz) * 2654435761u) ^ static_cast<uint32_t>(tone.decayMs);
}

int32_t Saturate(int32_t v) { return std::min(32767, std::max(-32768, v)); }

}  // namespace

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

void Mixer::Hold(Bus bus, bool held) { held_[static_cast<int>(bus)] = held; }

void Mixer::SetGain(Bus bus, int32_t gain) { gain_[static_cast<int>(bus)] = gain < 0 ? 0 : (gain > 256 ? 256 : gain); }

void Mixer::SetMasterGain(int32_t gain) { master_ = gain < 0 ? 0 : (gain > 256 ? 256 : gain); }

bool Mixer::Sounding() const {
    for (const Voice& voice : voices_) {
        if (voice.Active()) return true;
    }
    return false;
}

void Mixer::RenderBlock(int16_t* stereo, int32_t frames) {
    if (frames > kControlBlock) frames = kControlBlock;
    // Cleared as far as this block reaches (a library memset: the compiler's own fill of
    // the whole arrays is a slow string instruction at this size).
    int32_t bus[2][2 * kControlBlock];
    int32_t middle[2][kControlBlock];  // what both sides of a bus hear alike
    const size_t bytes = static_cast<size_t>(frames) * sizeof(int32_t);
    for (int32_t b = 0; b < 2; ++b) {
        std::memset(bus[b], 0, 2 * bytes);
        std::memset(middle[b], 0, bytes);
    }
    // Skipping Render leaves the voices of a held bus unadvanced, and its cleared buffer adds
    // silence.
    if (!held_[0]) {
        for (int32_t i = kMusicVoices; i < kVoices; ++i) voices_[i].Render(bus[0], middle[0], frames, 256);
    }
    if (!held_[1]) {
        for (int32_t i = 0; i < kMusicVoices; ++i) voices_[i].Render(bus[1], middle[1], frames, musicGain_[i]);
    }
    // Two gains of 256 multiply to 65536, which the shift by 16 below turns back into unity; 128
    // and 256 halve the sample.
    const int32_t effects = gain_[0] * master_;
    const int32_t music = gain_[1] * master_;
    for (int32_t b = 0; b < 2; ++b) {
        for (int32_t i = 0; i < frames; ++i) {
            bus[b][2 * i] += middle[b][i];
            bus[b][2 * i + 1] += middle[b][i];
        }
    }
    for (int32_t i = 0; i < 2 * frames; ++i) {
        // Saturated before the multiplication as well: -32768 * 65536 is exactly the lowest
        // int32_t, so a larger sum would overflow.
        const int32_t e = (Saturate(bus[0][i]) * effects) >> 16;
        const int32_t m = (Saturate(bus[1][i]) * music) >> 16;
        stereo[i] = static_cast<int16_t>(Saturate(e + m));
    }
}

}  // namespace audio
