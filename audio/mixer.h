#pragma once

#include <cstdint>

#include "audio/synth.h"

// A handful of voices on two buses, effects and music. Each bus is scaled by its gain, which
// moves in a short ramp, never in a step; their sum loses its DC and goes through a limiter
// that looks a block ahead, so that nothing reaches full scale, and then out at 16 bits.
namespace audio {

enum class Bus : uint8_t { Effects, Music };

// Gains in 1/65536; a bus may be raised up to 12 dB.
constexpr int32_t kUnity = 65536;
constexpr int32_t kMaxGain = 4 * kUnity;
// A gain change, a hold and its release take this long, in control blocks (8 ms).
constexpr int32_t kRampBlocks = 12;

// A gain that moves to where it is told in kRampBlocks even steps, one a block.
class Ramp {
public:
    explicit Ramp(int32_t value) : value_(value), target_(value) {}
    void To(int32_t target);
    void Jump(int32_t target) { value_ = target_ = target, blocksLeft_ = 0; }
    void Advance();
    int32_t Value() const { return value_; }
    bool Still() const { return blocksLeft_ == 0; }

private:
    int32_t value_;
    int32_t target_;
    int32_t step_ = 0;
    int32_t blocksLeft_ = 0;
};

class Mixer {
public:
    static constexpr int32_t kMusicVoices = 4;   // one a track of a tune
    static constexpr int32_t kEffectVoices = 8;
    static constexpr int32_t kVoices = kMusicVoices + kEffectVoices;
    // The first effect voices are only ever named: a sound that repeats fast (the ping)
    // sounds again on its own voices rather than taking the others'.
    static constexpr int32_t kNamedVoices = 2;
    // The limiter keeps every sample, and the points halfway between them, under this
    // (-2 dB of full scale).
    static constexpr int32_t kCeiling = 26029;

    // An effect on a free voice, or on the one that started longest ago (never a named one).
    void PlayEffect(const Tone& tone, int32_t centiHz = 0);
    // An effect on named voice 0..kNamedVoices-1.
    void PlayEffectOn(int32_t named, const Tone& tone, int32_t centiHz = 0);
    void PlayMusic(int32_t track, const Tone& tone, int32_t centiHz, int32_t holdMs, int32_t gain);
    void ReleaseMusic(int32_t track);
    void Release(Bus bus);
    // A held bus fades out, then keeps its voices where they are and sounds nothing; let go,
    // it goes on from there, fading in.
    void Hold(Bus bus, bool held);
    // 0..kMaxGain a bus, 0..kUnity the master, which scales both (0 is mute). Before the first block
    // they are set at once, after it in a ramp.
    void SetGain(Bus bus, int32_t gain);
    void SetMasterGain(int32_t gain);
    bool Sounding() const;
    // Whether the voice is sounding (0..kMusicVoices-1 the tune's, then the effects').
    bool VoiceActive(int32_t voice) const { return voice >= 0 && voice < kVoices && voices_[voice].Active(); }

    // One control block of interleaved stereo (kControlBlock frames), a block behind the voices.
    void RenderBlock(int16_t* stereo);

private:
    void Set(Ramp& ramp, int32_t value);
    // The waiting block out, its gain in a line from start to end.
    void LimitedOut(int16_t* stereo, int32_t start, int32_t end) const;
    // The gain the limiter allows a block whose highest point is `peak`.
    static int32_t Allowed(int32_t peak);

    Voice voices_[kVoices];
    int32_t musicGain_[kMusicVoices] = {};
    uint32_t started_[kVoices] = {};  // order of starting, for stealing the oldest
    uint32_t starts_ = 0;
    Ramp gain_[2] = {Ramp(kUnity), Ramp(kUnity)};
    Ramp open_[2] = {Ramp(kUnity), Ramp(kUnity)};  // a hold's fade
    bool holding_[2] = {false, false};  // fading out to a hold
    bool held_[2] = {false, false};
    Ramp master_{kUnity};
    int32_t busGain_[2] = {kUnity, kUnity};  // at the end of the last block
    bool rendered_ = false;
    // The DC blocker, one a side: the last input and the output in 1/256.
    int32_t dcIn_[2] = {};
    int32_t dcOut_[2] = {};
    int32_t blockBytes_ = 2 * kControlBlock * sizeof(int32_t);  // of both buses' middles
    // The limiter: the block waiting to go out, the last samples before it, the gain it
    // starts at and the one its samples allow.
    int32_t waiting_[2 * kControlBlock] = {};
    int32_t before_[2] = {};
    int32_t limit_ = kUnity;
    int32_t waitingAllowed_ = kUnity;
    int32_t waitingPeak_ = 0;  // its highest sample
};

}  // namespace audio
