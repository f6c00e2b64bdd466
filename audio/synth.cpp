#include "audio/synth.h"

namespace audio {

namespace {

constexpr int32_t kEnvelopeFull = 1 << 24;
constexpr int32_t kReleaseSamples = 3 * kSamplesPerMs;

// 2^(k/12) in 16.16, rounded: the equal-tempered semitones of one octave.
constexpr uint32_t kSemitone[12] = {65536, 69433, 73562, 77936, 82570, 87480,
                                    92682, 98193, 104032, 110218, 116772, 123715};

uint32_t PhaseStep(int32_t centiHz) {
    if (centiHz <= 0) return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(centiHz) << 32) / (100ull * kSampleRate));
}

uint32_t Transpose(uint32_t step, int32_t semitones) {
    int32_t octave = semitones >= 0 ? semitones / 12 : -((11 - semitones) / 12);
    const int32_t k = semitones - octave * 12;
    uint64_t s = (static_cast<uint64_t>(step) * kSemitone[k]) >> 16;
    s = octave >= 0 ? s << octave : s >> -octave;
    return s > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

int32_t NoteCentiHz(int32_t semitonesFromA4) {
    return static_cast<int32_t>(Transpose(44000, semitonesFromA4));
}

int32_t Sine(uint32_t phase) {
    // Bhaskara's rational approximation over each half turn: within 0.2 % of a true sine.
    const int64_t half = 1 << 15;
    const int64_t t = (phase >> 16) & 0x7FFF;
    const int64_t p = t * (half - t);
    const int32_t s = static_cast<int32_t>((4 * p * 32767) / (5 * half * half / 4 - p));
    return (phase & 0x80000000u) ? -s : s;
}

uint32_t NextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void Voice::Start(const Tone& tone, int32_t centiHz, int32_t holdMs, uint32_t noiseSeed) {
    // A voice that still sounds starts its attack from where it is, not from silence: no click.
    const bool sounding = stage_ != Stage::Off;
    tone_ = tone;
    startStep_ = PhaseStep(centiHz > 0 ? centiHz : tone.centiHz);
    baseStep_ = startStep_;
    step_ = startStep_;
    if (!sounding) phase_ = 0;
    dutyEdge_ = static_cast<uint32_t>((static_cast<uint64_t>(Clamp(tone.duty, 1, 99)) << 32) / 100);
    vibratoPhase_ = 0;
    vibratoStep_ = PhaseStep(tone.vibratoCentiHz);
    arpIndex_ = 0;
    arpLeft_ = tone.arpMs * kSamplesPerMs;
    noise_ = noiseSeed | 1;
    noiseValue_ = 0;
    if (!sounding) filter_ = 0;
    lowPass_ = tone.lowPass << 8;
    const int32_t pan = Clamp(tone.pan, -100, 100);
    // A gentle spread: the middle at 3/4 on each side, a side at full and the other at half.
    panLeft_ = 192 - 64 * pan / 100;
    panRight_ = 192 + 64 * pan / 100;
    sustainSamples_ = (holdMs >= 0 ? holdMs : tone.sustainMs) * kSamplesPerMs;
    decaySamples_ = tone.decayMs * kSamplesPerMs;
    if (!sounding) envelope_ = 0;
    EnterStage(Stage::Attack, tone.attackMs * kSamplesPerMs, kEnvelopeFull);
}

void Voice::Release() {
    if (stage_ == Stage::Off) return;
    decaySamples_ = 0;
    EnterStage(Stage::Decay, kReleaseSamples, 0);
}

void Voice::EnterStage(Stage stage, int32_t samples, int32_t target) {
    // A stage of no length passes straight on to the next.
    while (samples <= 0) {
        envelope_ = target;
        if (stage == Stage::Attack) {
            stage = Stage::Sustain;
            samples = sustainSamples_;
        } else if (stage == Stage::Sustain) {
            stage = Stage::Decay;
            samples = decaySamples_;
            target = 0;
        } else {
            stage_ = Stage::Off;
            return;
        }
    }
    stage_ = stage;
    stageLeft_ = samples;
    envelopeStep_ = (target - envelope_) / samples;
}

void Voice::Control() {
    if (tone_.slide != 0) {
        const int64_t next = (static_cast<int64_t>(baseStep_) * (65536 + tone_.slide)) >> 16;
        baseStep_ = static_cast<uint32_t>(next < 1 ? 1 : (next > 0x7FFFFFFF ? 0x7FFFFFFF : next));
    }
    if (tone_.arpSteps > 0 && arpIndex_ < tone_.arpSteps) {
        arpLeft_ -= kControlBlock;
        if (arpLeft_ <= 0) {
            // The slide so far carries over to the new note.
            const uint32_t slid = baseStep_;
            baseStep_ = Transpose(startStep_, tone_.arp[arpIndex_]);
            if (tone_.slide != 0 && startStep_ != 0) {
                baseStep_ = static_cast<uint32_t>(static_cast<uint64_t>(baseStep_) * slid / startStep_);
            }
            ++arpIndex_;
            arpLeft_ += tone_.arpMs * kSamplesPerMs;
        }
    }
    step_ = baseStep_;
    if (tone_.vibratoDepth != 0) {
        vibratoPhase_ += vibratoStep_ * kControlBlock;
        const int64_t wobble = static_cast<int64_t>(baseStep_) * tone_.vibratoDepth * Sine(vibratoPhase_);
        step_ = static_cast<uint32_t>(static_cast<int64_t>(baseStep_) + wobble / (1000 * 32767));
    }
    if (tone_.lowPass != 0 && tone_.lowPassSweep != 0) lowPass_ = Clamp(lowPass_ + tone_.lowPassSweep, 1 << 8, 255 << 8);
}

int32_t Voice::Sample() {
    const uint32_t phase = phase_;
    phase_ += step_;
    int32_t x = 0;
    switch (tone_.wave) {
        case Wave::Square:
            x = phase < dutyEdge_ ? 24000 : -24000;
            break;
        case Wave::Saw:
            x = static_cast<int32_t>(phase >> 16) - 32768;
            break;
        case Wave::Triangle: {
            const int32_t t = static_cast<int32_t>(phase >> 15);  // 0..131071
            x = t < 65536 ? t - 32768 : 98303 - t;
            break;
        }
        case Wave::Sine:
            x = Sine(phase);
            break;
        case Wave::Noise:
            if (phase_ < phase || step_ >= 0x80000000u) {
                noiseValue_ = static_cast<int32_t>(NextNoise(noise_) >> 16) - 32768;
            }
            x = noiseValue_;
            break;
    }
    if (tone_.lowPass != 0) {
        filter_ += ((x - filter_) * (lowPass_ >> 8)) >> 8;
        x = filter_;
    }
    return x;
}

void Voice::Render(int32_t* stereo, int32_t frames, int32_t gain) {
    if (stage_ == Stage::Off) return;
    Control();
    const int32_t level = (tone_.volume * gain) >> 4;  // 0..4080 for full volume and gain
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t x = Sample();
        const int32_t mono = static_cast<int32_t>((static_cast<int64_t>(x) * (envelope_ >> 8) * level) >> 28);
        stereo[2 * i] += (mono * panLeft_) >> 8;
        stereo[2 * i + 1] += (mono * panRight_) >> 8;
        envelope_ += envelopeStep_;
        if (--stageLeft_ == 0) {
            if (stage_ == Stage::Attack) {
                EnterStage(Stage::Sustain, sustainSamples_, kEnvelopeFull);
            } else if (stage_ == Stage::Sustain) {
                EnterStage(Stage::Decay, decaySamples_, 0);
            } else {
                stage_ = Stage::Off;
                return;
            }
            if (stage_ == Stage::Off) return;
        }
    }
}

}  // namespace audio
