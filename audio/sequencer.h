#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/synth.h"

// Tunes as steps: each track of a song plays one note at a time on its own music voice.
namespace audio {

// A step: a MIDI note that starts there, a rest, or the note before held on. Drum tracks use
// 1, 2, 3 for the kit's pieces.
constexpr int16_t kRest = 0;
constexpr int16_t kHold = -1;

// "c5 - e5 g5 . | k h s h": note names (c, c#, db ... b, then the octave; c4 is middle C),
// "-" holds the note before, "." rests, k s h the kit's kick, snare and hat; "|" only reads
// as a bar line. Anything else is a rest, counted in *unread when given.
std::vector<int16_t> ParseSteps(const std::string& text, int32_t* unread = nullptr);

struct Track {
    Tone tone;              // how its notes sound (the kit's pieces for a drum track)
    Tone kit[3];
    bool drums = false;
    int32_t gain = 256;     // 0..256
    int32_t gapPercent = 15;  // of a step, left silent before the next note
    std::vector<int16_t> steps;
};

struct Song {
    int32_t stepMs = 250;   // at a tempo of 100 %
    std::vector<Track> tracks;  // at most Mixer::kMusicVoices
    int32_t StepCount() const;  // the longest track's: the song repeats after it
    int32_t unreadSteps = 0;    // tokens of its text that were no step (a mistake)
};

class Sequencer {
public:
    void Play(const Song* song, int32_t tempoPercent = 100);
    // Lets the notes ring out and plays no more.
    void Stop(Mixer& mixer);
    void SetTempo(int32_t percent) { tempoPercent_ = percent; }
    const Song* Playing() const { return song_; }
    // Moves on by one control block, starting the notes whose steps begin in it.
    void Advance(Mixer& mixer);

private:
    int32_t StepSamples() const;
    void StartStep(Mixer& mixer);

    const Song* song_ = nullptr;
    int32_t tempoPercent_ = 100;
    int32_t step_ = 0;
    int32_t samplesLeft_ = 0;  // to the next step
    bool started_ = false;
};

}  // namespace audio
