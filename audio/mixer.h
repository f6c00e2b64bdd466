#pragma once

#include <cstdint>

#include "audio/synth.h"

// A handful of voices on two buses, effects and music, each with its own gain; every sum
// saturates at 16 bits, so a loud moment clips rather than wraps.
namespace audio {

enum class Bus : uint8_t { Effects, Music };

class Mixer {
public:
    static constexpr int32_t kMusicVoices = 4;   // one a track of a tune
    static constexpr int32_t kEffectVoices = 8;
    static constexpr int32_t kVoices = kMusicVoices + kEffectVoices;
    // The first effect voices are only ever named: a sound that repeats fast (the ping)
    // sounds again on its own voices rather than taking the others'.
    static constexpr int32_t kNamedVoices = 2;

    // An effect on a free voice, or on the one that started longest ago (never a named one).
    void PlayEffect(const Tone& tone, int32_t centiHz = 0);
    // An effect on named voice 0..kNamedVoices-1.
    void PlayEffectOn(int32_t named, const Tone& tone, int32_t centiHz = 0);
    void PlayMusic(int32_t track, const Tone& tone, int32_t centiHz, int32_t holdMs, int32_t gain);
    void ReleaseMusic(int32_t track);
    void Release(Bus bus);
    // A held bus keeps its voices where they are and sounds nothing.
    void Hold(Bus bus, bool held);
    // 0..256 each; the master gain scales both buses (0 is mute).
    void SetGain(Bus bus, int32_t gain);
    void SetMasterGain(int32_t gain);
    bool Sounding() const;

    // One control block: frames (at most kControlBlock) of interleaved stereo.
    void RenderBlock(int16_t* stereo, int32_t frames);

private:
    Voice voices_[kVoices];
    int32_t musicGain_[kMusicVoices] = {};
    uint32_t started_[kVoices] = {};  // order of starting, for stealing the oldest
    uint32_t starts_ = 0;
    int32_t gain_[2] = {256, 256};
    bool held_[2] = {false, false};
    int32_t master_ = 256;
};

}  // namespace audio
