#pragma once

#include <cstdint>
#include <string>

#include "audio/mixer.h"
#include "audio/sequencer.h"
#include "audio/sounds.h"

// What the game hears: the events of play turned into effects and music, at the player's
// volume. Everything it is told comes through Apply, in order, from one thread.
namespace audio {

enum class Op : uint8_t {
    Title,        // the title is showing: its tune
    GameStart,    // value: unused
    NearMiss,     // value: points of a pass, summed until the tree has passed
    LevelUp,      // value: the new level (0..9)
    Touch,
    Ouch,
    NewRecord,
    GameEnd,
    Pause,
    Resume,
    Volume,       // value: 0..100, the game's volume
    MusicVolume,  // value: 0..100, the music's share of it
    Mute,         // value: 1 muted, 0 not
    Hush,         // value: 1 while another window has the keyboard
    Effect,       // value: a Sound, played on its own (near miss at 60 points)
    Tune,         // value: a Tune, started on its own at its first tempo
    TreePassed,   // the tree has gone by: its pass's cue, pitched by the points summed
};

// "game_start", "near_miss", ...: the names of event lists (kippeldash-sim --sounds).
const char* OpName(Op op);
// False when no op has the name.
bool OpByName(const std::string& name, Op* op);

// A volume 0..100 as a gain in 1/65536: 100 is whole, each step of ten 3 dB down, 0 silent.
int32_t VolumeGain(int32_t percent);

struct Command {
    Op op = Op::Title;
    int32_t value = 0;
};

class Player {
public:
    Player();
    void Apply(const Command& command);
    // Interleaved stereo, any number of frames: the output is the same however it is split.
    void Render(int16_t* stereo, int32_t frames);
    bool Sounding() const;

private:
    void Play(const Cue& cue);
    void StartTune(Tune tune, int32_t tempo);
    void UpdateGains();
    void Block();

    struct Pending {
        Tone tone;
        int32_t semitones = 0;
        int32_t samplesLeft = -1;  // -1: a free slot
    };
    static constexpr int32_t kPending = 16;

    Mixer mixer_;
    Sequencer sequencer_;
    Pending pending_[kPending];
    int16_t block_[2 * kControlBlock] = {};
    int32_t blockUsed_ = kControlBlock;
    int32_t volume_ = 80;
    int32_t musicVolume_ = 60;
    bool muted_ = false;
    bool hushed_ = false;
    bool paused_ = false;
    uint32_t passPoints_ = 0;  // of the pass under way
};

}  // namespace audio
