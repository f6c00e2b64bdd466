#include "audio/synth.h"

#include "audio/blep_table.h"


namespace audio {

namespace {

constexpr int32_t kEnvelopeFull = 1 << 24;
// A release, or a voice let go, fades over this: a click at 3 ms, none at 6.
constexpr int32_t kReleaseSamples = 6 * kSamplesPerMs;
// A pulse's top to bottom: it sits as far above zero as below for its duty, so that a narrow
// pulse holds no DC.
constexpr int32_t kPulseSpan = 48000;
constexpr int32_t kSawSpan = 65535;  // from 32767 down to -32768
static_assert(kBlepTaps == Voice::kEdgeTaps, "an edge's samples wait in the voice");

// 2^(k/12) in 16.16, rounded: the equal-tempered semitones of one octave.
constexpr uint32_t kSemitone[12] = {65536, 69433, 73562, 77936, 82570, 87480,
                                    92682, 98193, 104032, 110218, 116772, 123715};

uint32_t PhaseStep(int32_t centiHz) {
    if (centiHz <= 0) return 0;
    // At the rate itself and above, a whole turn a sample (the noise: a new value each one).
    const uint64_t step = (static_cast<uint64_t>(centiHz) << 32) / (100ull * kSampleRate);
    return step > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(step);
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

namespace {

// Bhaskara's rational approximation over each half turn: within 0.2 % of a true sine.
int32_t SineByFormula(uint32_t phase) {
    const int64_t half = 1 << 15;
    const int64_t t = (phase >> 16) & 0x7FFF;
    const int64_t p = t * (half - t);
    const int32_t s = static_cast<int32_t>((4 * p * 32767) / (5 * half * half / 4 - p));
    return (phase & 0x80000000u) ? -s : s;
}

// The formula at 1024 points of a turn (and the first again), read between them in a line.
struct SineTable {
    int32_t v[1025];
    SineTable() {
        for (uint32_t i = 0; i <= 1024; ++i) v[i] = SineByFormula(i << 22);
    }
};
const SineTable sineTable;

}  // namespace

int32_t Sine(uint32_t phase) {
    const uint32_t i = phase >> 22;
    const int32_t f = static_cast<int32_t>((phase >> 6) & 0xFFFF);
    const int32_t a = sineTable.v[i];
    return a + (((sineTable.v[i + 1] - a) * f) >> 16);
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
    pulseHigh_ = static_cast<int32_t>((static_cast<uint64_t>(kPulseSpan) * (0x100000000ull - dutyEdge_)) >> 32);
    if (!sounding) {
        for (int32_t& c : carry_) c = 0;
    }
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

namespace {

// The wave's next value at a phase; the noise holds a value until its phase wraps. The square
// and the saw are drawn apart (PulseAt, SawAt) with their band-limited edges.
template <Wave kWave>
inline int32_t WaveAt(uint32_t phase, uint32_t next, uint32_t step, uint32_t& noise, int32_t& held) {
    switch (kWave) {
        case Wave::Triangle: {
            const int32_t t = static_cast<int32_t>(phase >> 15);  // 0..131071
            return t < 65536 ? t - 32768 : 98303 - t;
        }
        case Wave::Sine: return Sine(phase);
        case Wave::Noise:
            if (next < phase || step >= 0x80000000u) held = static_cast<int32_t>(NextNoise(noise) >> 16) - 32768;
            return held;
        default: return 0;
    }
}

// The band-limited step's residual scaled for each edge there is, (height * r) >> 15 at each
// of the table's positions: the square's rise and fall, the saw's drop. An edge then adds
// sixteen numbers and multiplies none.
struct EdgeTables {
    int32_t rise[kBlepPhases + 1][kBlepTaps];
    int32_t fall[kBlepPhases + 1][kBlepTaps];
    int32_t drop[kBlepPhases + 1][kBlepTaps];
    EdgeTables() {
        for (int32_t f = 0; f <= kBlepPhases; ++f) {
            for (int32_t k = 0; k < kBlepTaps; ++k) {
                rise[f][k] = (kPulseSpan * kBlep[f][k]) >> 15;
                fall[f][k] = (-kPulseSpan * kBlep[f][k]) >> 15;
                drop[f][k] = (-kSawSpan * kBlep[f][k]) >> 15;
            }
        }
    }
};
const EdgeTables edgeTables;

// An edge crossed `since` (in phase) before the sample at `to`: its scaled residual at the
// nearest of the table's positions, added to that sample and the next ones.
inline void AddEdge(int32_t* to, const int32_t (&table)[kBlepPhases + 1][kBlepTaps], uint32_t since, uint32_t step) {
    const uint32_t f = static_cast<uint32_t>(((static_cast<uint64_t>(since) << 9) / step + 1) >> 1);  // 0..256
    const int32_t* r = table[f];
    for (int32_t k = 0; k < kBlepTaps; ++k) to[k] += r[k];
}

}  // namespace

// The band-limited steps for the next n samples (at most a control block) of the square or
// saw into corr[0..n + kBlepTaps): those of earlier runs that reach into it, and those of each
// edge the phase crosses on its way, from the sample after the crossing on (none at a voice's
// very start). The edges are found by division, not sought sample by sample; what reaches past
// the run waits in carry_.
template <Wave kWave>
void Voice::Edges(int32_t* corr, int32_t n, uint32_t phase, uint32_t step) {
    for (int32_t i = 0; i < kBlepTaps; ++i) corr[i] = carry_[i];
    for (int32_t i = kBlepTaps; i < n + kBlepTaps; ++i) corr[i] = 0;
    if (step != 0) {
        // In a phase that does not wrap: the samples are at phase + i * step, i = 0..n, and
        // an edge at e is crossed on the way to sample ceil((e - phase) / step).
        const uint64_t from = phase;
        const uint64_t to = from + static_cast<uint64_t>(step) * static_cast<uint64_t>(n);
        auto add = [&](uint64_t edge, const int32_t (&table)[kBlepPhases + 1][kBlepTaps]) {
            for (; edge <= to; edge += 0x100000000ull) {
                const uint64_t i = (edge - from + step - 1) / step;
                AddEdge(corr + i, table, static_cast<uint32_t>(from + i * step - edge), step);
            }
        };
        if (kWave == Wave::Square) {
            add(0x100000000ull, edgeTables.rise);
            add(dutyEdge_ > phase ? dutyEdge_ : dutyEdge_ + 0x100000000ull, edgeTables.fall);
        } else {
            add(0x100000000ull, edgeTables.drop);
        }
    }
    for (int32_t i = 0; i < kBlepTaps; ++i) carry_[i] = corr[n + i];
}

// One run of samples, with the wave, the filter and the placement fixed: the loop holds no
// test but its own.
template <Wave kWave, bool kFiltered, bool kCentred>
void Voice::Samples(int32_t* stereo, int32_t* mono, int32_t n, int32_t left, int32_t right) {
    // Locals only in the loop: the sums could alias any member, which would be read anew at
    // every sample.
    uint32_t phase = phase_;
    int32_t filter = filter_;
    uint32_t noise = noise_;
    int32_t held = noiseValue_;
    const uint32_t step = step_;
    constexpr bool kEdged = kWave == Wave::Square || kWave == Wave::Saw;
    int32_t corr[kEdged ? kControlBlock + kBlepTaps : 1];
    int32_t read = 0;
    if (kEdged) Edges<kWave>(corr, n, phase, step);
    const uint32_t duty = dutyEdge_;
    const int32_t high = pulseHigh_;
    // The wave's next sample, the phase moved on.
    auto next = [&]() -> int32_t {
        if (kWave == Wave::Square) {
            const int32_t x = (phase < duty ? high : high - kPulseSpan) + corr[read++];
            phase += step;
            return x;
        }
        if (kWave == Wave::Saw) {
            const int32_t x = static_cast<int32_t>(phase >> 16) - 32768 + corr[read++];
            phase += step;
            return x;
        }
        const uint32_t moved = phase + step;
        const int32_t x = WaveAt<kWave>(phase, moved, step, noise, held);
        phase = moved;
        return x;
    };
    const int32_t k = lowPass_ >> 8;
    // The envelope times each side's level, moving in a line as the envelope does.
    int32_t gainLeft = static_cast<int32_t>((static_cast<int64_t>(envelope_) * left) >> 12);
    int32_t gainRight = static_cast<int32_t>((static_cast<int64_t>(envelope_) * right) >> 12);
    const int32_t stepLeft = static_cast<int32_t>((static_cast<int64_t>(envelopeStep_) * left) >> 12);
    const int32_t stepRight = static_cast<int32_t>((static_cast<int64_t>(envelopeStep_) * right) >> 12);
    // The filter, filter += ((x - filter) * k) >> 8, carried as its distance from the wave,
    // e = filter - x: then filter' = x + ((e * (256 - k)) >> 8), the same value to the bit
    // (x is whole), and e's next value waits on one multiply, one shift and one add, the
    // length of the chain every filtered sample waits on. So the wave runs a sample ahead.
    const int32_t keep = 256 - k;
    int32_t wave = 0;
    int32_t e = 0;
    if (kFiltered && n > 0) {
        wave = next();
        e = filter - wave;
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t x;
        if (kFiltered) {
            const int32_t kept = (e * keep) >> 8;
            x = wave + kept;
            if (i + 1 < n) {
                const int32_t ahead = next();
                e = (wave - ahead) + kept;
                wave = ahead;
            } else {
                filter = x;
            }
        } else {
            x = next();
        }
        if (kCentred) {
            // Most voices sit in the middle: one sum for both sides.
            mono[i] += (x * (gainLeft >> 9)) >> 15;
        } else {
            stereo[2 * i] += (x * (gainLeft >> 9)) >> 15;
            stereo[2 * i + 1] += (x * (gainRight >> 9)) >> 15;
            gainRight += stepRight;
        }
        gainLeft += stepLeft;
    }
    noise_ = noise;
    noiseValue_ = held;
    phase_ = phase;
    filter_ = filter;
    envelope_ += envelopeStep_ * n;
}

template <Wave kWave>
void Voice::Run(int32_t* stereo, int32_t* mono, int32_t frames, int32_t left, int32_t right) {
    // Straight runs between envelope stages: no test of the stage in the loop.
    const bool filtered = tone_.lowPass != 0;
    const bool centred = left == right;
    while (frames > 0 && stage_ != Stage::Off) {
        const int32_t n = frames < stageLeft_ ? frames : stageLeft_;
        if (filtered) {
            if (centred) Samples<kWave, true, true>(stereo, mono, n, left, right);
            else Samples<kWave, true, false>(stereo, mono, n, left, right);
        } else {
            if (centred) Samples<kWave, false, true>(stereo, mono, n, left, right);
            else Samples<kWave, false, false>(stereo, mono, n, left, right);
        }
        stereo += 2 * n;
        mono += n;
        frames -= n;
        stageLeft_ -= n;
        if (stageLeft_ > 0) break;
        if (stage_ == Stage::Attack) {
            EnterStage(Stage::Sustain, sustainSamples_, kEnvelopeFull);
        } else if (stage_ == Stage::Sustain) {
            EnterStage(Stage::Decay, decaySamples_, 0);
        } else {
            stage_ = Stage::Off;
        }
    }
}

void Voice::Render(int32_t* stereo, int32_t* mono, int32_t frames, int32_t gain) {
    if (stage_ == Stage::Off) return;
    Control();
    // Volume, gain and pan in one factor a side, 4096 for all at full.
    const int32_t level = (tone_.volume * gain) >> 4;  // 0..4080
    const int32_t left = (level * panLeft_) >> 8;
    const int32_t right = (level * panRight_) >> 8;
    switch (tone_.wave) {
        case Wave::Square: Run<Wave::Square>(stereo, mono, frames, left, right); break;
        case Wave::Saw: Run<Wave::Saw>(stereo, mono, frames, left, right); break;
        case Wave::Triangle: Run<Wave::Triangle>(stereo, mono, frames, left, right); break;
        case Wave::Sine: Run<Wave::Sine>(stereo, mono, frames, left, right); break;
        case Wave::Noise: Run<Wave::Noise>(stereo, mono, frames, left, right); break;
    }
}

}  // namespace audio
