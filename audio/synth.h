#pragma once

#include <cstdint>

// One voice of the synthesiser: a tone described by a handful of parameters, in the manner
// of the old parameter-driven effect generators. Integers only, and a noise generator of its
// own, so a tone is the same samples on every compiler and target.
namespace audio {

constexpr int32_t kSampleRate = 48000;
constexpr int32_t kSamplesPerMs = kSampleRate / 1000;
// Slides, vibrato, arpeggio steps and the filter's sweep move once per block of samples.
constexpr int32_t kControlBlock = 32;

enum class Wave : uint8_t { Square, Saw, Triangle, Sine, Noise };

struct Tone {
    Wave wave = Wave::Square;
    int32_t duty = 50;  // square: percent of the period spent high
    int32_t attackMs = 0;
    int32_t sustainMs = 100;
    int32_t decayMs = 100;
    int32_t centiHz = 44000;  // start frequency, in hundredths of a hertz
    // Pitch change per control block, in 1/65536 of the frequency (+ up, - down): 30 is
    // about an octave a second.
    int32_t slide = 0;
    int32_t vibratoDepth = 0;  // per mille of the frequency
    int32_t vibratoCentiHz = 0;
    // Arpeggio: every arpMs the pitch moves to the next of arp[0..arpSteps-1], in semitones
    // from the start frequency.
    int32_t arpMs = 0;
    int32_t arpSteps = 0;
    int8_t arp[4] = {0, 0, 0, 0};
    // One-pole low-pass: 0 leaves the tone alone, 1..255 darker the smaller; lowPassSweep
    // moves it by 1/256 a control block (1500 blocks a second).
    int32_t lowPass = 0;
    int32_t lowPassSweep = 0;
    int32_t volume = 255;  // 0..255
    int32_t pan = 0;       // -100 left .. 100 right
};

// The frequency of a semitone count from A4 (440 Hz), in hundredths of a hertz; a MIDI note n
// is Note(n - 69).
int32_t NoteCentiHz(int32_t semitonesFromA4);
constexpr int32_t Midi(int32_t note) { return note - 69; }

// A sine of the phase (a whole turn is 2^32), -32767..32767.
int32_t Sine(uint32_t phase);

// The generator behind the noise wave (xorshift32).
uint32_t NextNoise(uint32_t& state);

class Voice {
public:
    static constexpr int32_t kEdgeTaps = 16;  // samples a band-limited edge reaches
    // Starts the tone; centiHz 0 takes the tone's own, holdMs >= 0 stands for its sustain.
    void Start(const Tone& tone, int32_t centiHz, int32_t holdMs, uint32_t noiseSeed);
    // Fades out over a few milliseconds (no click).
    void Release();
    bool Active() const { return stage_ != Stage::Off; }
    // Adds frames (at most kControlBlock) of this voice into the sums, scaled by gain/256:
    // into the stereo ones, or into the one for both sides when it sits in the middle.
    void Render(int32_t* stereo, int32_t* mono, int32_t frames, int32_t gain);

private:
    enum class Stage : uint8_t { Off, Attack, Sustain, Decay };
    void EnterStage(Stage stage, int32_t samples, int32_t target);
    void Control();
    template <Wave kWave>
    void Run(int32_t* stereo, int32_t* mono, int32_t frames, int32_t left, int32_t right);
    template <Wave kWave, bool kFiltered, bool kCentred>
    void Samples(int32_t* stereo, int32_t* mono, int32_t n, int32_t left, int32_t right);
    template <Wave kWave>
    void Edges(int32_t* corr, int32_t n, uint32_t phase, uint32_t step);

    Tone tone_;
    Stage stage_ = Stage::Off;
    int32_t stageLeft_ = 0;   // samples
    int32_t sustainSamples_ = 0;
    int32_t decaySamples_ = 0;
    int32_t envelope_ = 0;    // 0..(1 << 24)
    int32_t envelopeStep_ = 0;
    uint32_t phase_ = 0;
    uint32_t step_ = 0;       // phase step with vibrato
    uint32_t baseStep_ = 0;   // before the arpeggio and vibrato
    uint32_t startStep_ = 0;
    uint32_t dutyEdge_ = 0;
    int32_t pulseHigh_ = 0;   // the square's top; its bottom is kPulseSpan below
    // The band-limited edges' residuals for the samples after the last run.
    int32_t carry_[kEdgeTaps] = {};
    uint32_t vibratoPhase_ = 0;
    uint32_t vibratoStep_ = 0;
    int32_t arpLeft_ = 0;     // samples to the next arpeggio step
    int32_t arpIndex_ = 0;
    uint32_t noise_ = 1;
    int32_t noiseValue_ = 0;
    int32_t filter_ = 0;
    int32_t lowPass_ = 0;  // in 1/256
    int32_t panLeft_ = 256;
    int32_t panRight_ = 256;
};

}  // namespace audio
