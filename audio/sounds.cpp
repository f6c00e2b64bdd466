#include "audio/sounds.h"

#include <string>

namespace audio {

namespace {

Tone MakeTone(Wave wave, int32_t midiNote, int32_t attackMs, int32_t sustainMs, int32_t decayMs, int32_t volume) {
    Tone t;
    t.wave = wave;
    t.centiHz = NoteCentiHz(Midi(midiNote));
    t.attackMs = attackMs;
    t.sustainMs = sustainMs;
    t.decayMs = decayMs;
    t.volume = volume;
    return t;
}

void Add(Cue& cue, const Tone& tone, int32_t delayMs, int32_t semitones = 0, int32_t voice = -1) {
    // A part beyond the cue's capacity is left out without notice.
    if (cue.count >= Cue::kMaxParts) return;
    CuePart& part = cue.parts[cue.count++];
    part.tone = tone;
    part.delayMs = delayMs;
    part.semitones = semitones;
    part.voice = voice;
}

// A pentatonic run from C6 up: a pass worth more points in all rings a step higher. Most
// passes make 3 to 15 points; the closest at the top levels some 45, the top of the run.
constexpr uint32_t kPingPoints[] = {0, 3, 5, 7, 9, 12, 15, 19, 24, 30, 37, 45};
// Semitones above the base note, entry for entry with kPingPoints, so both tables must keep the
// same length.
constexpr int32_t kPingSteps[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26};

Cue NearMiss(uint32_t points) {
    int32_t rung = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof kPingPoints / sizeof kPingPoints[0]); ++i) {
        if (points >= kPingPoints[i]) rung = i;
    }
    const int32_t step = kPingSteps[rung];
    // A wide pass only ticks, a close one rings out; all of them a few dB under the music.
    Cue cue;
    Tone bell = MakeTone(Wave::Sine, 84, 1, 10, 120 + 10 * rung, 64 + 5 * rung);
    // What a soft square an octave up would add under the rate: its first two harmonics.
    Tone shine = MakeTone(Wave::Sine, 96, 1, 5, 50 + 5 * rung, 18 + 2 * rung);
    Add(cue, bell, 0, step, 0);
    Add(cue, shine, 0, step, 1);
    return cue;
}

Cue LevelUp() {
    Cue cue;
    const int32_t notes[4] = {67, 71, 74, 79};  // G B D G, climbing, in the in-play tune's key
    for (int32_t i = 0; i < 4; ++i) {
        Tone t = MakeTone(Wave::Square, notes[i], 2, i == 3 ? 200 : 50, i == 3 ? 250 : 60, 85);
        t.duty = 25;
        t.lowPass = 150;
        t.pan = -30 + 20 * i;
        if (i == 3) {
            t.vibratoDepth = 6;
            t.vibratoCentiHz = 600;
        }
        Add(cue, t, 70 * i);
    }
    // With offsets 4, 7 and 12 over note 55 this runs through 59, 62 and 67, changing at the same
    // 70 ms as the notes above.
    Tone under = MakeTone(Wave::Triangle, 55, 5, 200, 200, 110);
    under.arpMs = 70;
    under.arpSteps = 3;
    under.arp[0] = 4;
    under.arp[1] = 7;
    under.arp[2] = 12;
    Add(cue, under, 0);
    return cue;
}

Cue Touch() {
    Cue cue;
    Tone bonk = MakeTone(Wave::Sine, 50, 1, 20, 140, 255);
    bonk.slide = -300;
    Add(cue, bonk, 0);
    Tone thud = MakeTone(Wave::Noise, 60, 1, 5, 60, 99);
    thud.centiHz = 300000;
    thud.lowPass = 18;
    Add(cue, thud, 0);
    return cue;
}

Cue Ouch() {
    Cue cue;
    Tone high = MakeTone(Wave::Triangle, 67, 10, 180, 90, 110);  // G4
    high.vibratoDepth = 8;
    high.vibratoCentiHz = 500;
    Add(cue, high, 0);
    Tone low = MakeTone(Wave::Triangle, 63, 10, 350, 350, 110);  // Eb4, sagging
    low.vibratoDepth = 14;
    low.vibratoCentiHz = 450;
    low.slide = -4;
    Add(cue, low, 300);
    Tone shade = low;
    shade.wave = Wave::Square;
    shade.duty = 30;
    shade.lowPass = 40;
    shade.volume = 39;
    shade.centiHz = NoteCentiHz(Midi(51));
    Add(cue, shade, 300);
    return cue;
}

Cue NewRecord() {
    Cue cue;
    // G C E G-- E G!! : a short fanfare, bright square over a soft triangle.
    const int32_t notes[5] = {67, 72, 76, 79, 84};
    const int32_t at[5] = {0, 110, 220, 330, 550};
    for (int32_t i = 0; i < 5; ++i) {
        const bool last = i == 4;
        Tone t = MakeTone(Wave::Square, notes[i], 3, last ? 420 : 70, last ? 300 : 40, 67);
        t.duty = 50;
        t.lowPass = 110;
        if (last) {
            t.vibratoDepth = 7;
            t.vibratoCentiHz = 550;
        }
        Add(cue, t, at[i]);
    }
    Tone under = MakeTone(Wave::Triangle, 60, 5, 500, 350, 99);
    Add(cue, under, 330);
    return cue;
}

Cue Start() {
    Cue cue;
    Tone rush = MakeTone(Wave::Noise, 60, 180, 40, 320, 170);
    rush.centiHz = 1200000;
    rush.slide = 40;
    rush.lowPass = 6;
    rush.lowPassSweep = 60;
    rush.pan = -60;
    Add(cue, rush, 0);
    Tone sweep = MakeTone(Wave::Triangle, 48, 150, 30, 300, 70);
    sweep.slide = 90;
    Add(cue, sweep, 0);
    return cue;
}

Cue Blip(int32_t from, int32_t to) {
    Cue cue;
    Tone t = MakeTone(Wave::Sine, from, 2, 25, 50, 200);
    t.arpMs = 35;
    t.arpSteps = 1;
    t.arp[0] = static_cast<int8_t>(to - from);
    Add(cue, t, 0);
    return cue;
}

}  // namespace

const char* SoundName(Sound sound) {
    static const char* const kNames[kSoundCount] = {"near_miss", "level_up", "touch", "ouch",
                                                    "new_record", "start", "pause", "resume"};
    return kNames[static_cast<int>(sound)];
}

Cue CueFor(Sound sound, uint32_t value) {
    switch (sound) {
        case Sound::NearMiss: return NearMiss(value);
        case Sound::LevelUp: return LevelUp();
        case Sound::Touch: return Touch();
        case Sound::Ouch: return Ouch();
        case Sound::NewRecord: return NewRecord();
        case Sound::Start: return Start();
        case Sound::Pause: return Blip(81, 76);
        case Sound::Resume: return Blip(76, 81);
    }
    return Cue{};
}

const char* TuneName(Tune tune) { return tune == Tune::Title ? "title_tune" : "play_tune"; }

const Song& SongFor(Tune tune) {
    // Both songs are built on the first call and live until the program ends, so callers may keep
    // the reference and compare addresses, as the player does on LevelUp.
    static const Song title = MakeTitleSong();
    static const Song play = MakePlaySong();
    return tune == Tune::Title ? title : play;
}

int32_t PlayTempo(int32_t level) {
    if (level < 0) level = 0;
    if (level > 9) level = 9;
    // From 100 at level 0 to 127 at level 9; level 4 gives 112.
    return 100 + 3 * level;
}

}  // namespace audio
