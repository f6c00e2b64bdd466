#pragma once

#include <cstdint>

#include "audio/sequencer.h"
#include "audio/synth.h"

// The game's sounds and tunes: parameters only, no recorded samples. docs/sound.md lists
// them with when each plays.
namespace audio {

// An effect: a few tones, each from its own moment after the start.
struct CuePart {
    Tone tone;
    int32_t delayMs = 0;
    int32_t semitones = 0;  // moved from the tone's own pitch (the ping's rise)
    int32_t voice = -1;     // a named effect voice, or -1 for any free one
};
struct Cue {
    static constexpr int32_t kMaxParts = 6;
    CuePart parts[kMaxParts];
    int32_t count = 0;
};

enum class Sound : uint8_t { NearMiss, LevelUp, Touch, Ouch, NewRecord, Start, Pause, Resume };
constexpr int32_t kSoundCount = 8;
const char* SoundName(Sound sound);  // "near_miss", ...

// The effect for a sound; the near miss rings higher the more points its pass made.
Cue CueFor(Sound sound, uint32_t value = 0);

enum class Tune : uint8_t { Title, Play };
constexpr int32_t kTuneCount = 2;
const char* TuneName(Tune tune);  // "title_tune", "play_tune"
const Song& SongFor(Tune tune);  // made once, kept for the program's life
Song MakeTitleSong();
Song MakePlaySong();

// The in-play tune quickens with the level: its tempo, in percent, at a level 0..9.
int32_t PlayTempo(int32_t level);

}  // namespace audio
