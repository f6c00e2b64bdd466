/*
 * Turns game events into calls on the mixer and the sequencer, and hands out their sound in
 * stretches of any length. Apply changes the state and starts sounds; Render copies from block_
 * and calls Block for a fresh one whenever it is used up. Block is where time passes: delayed cue
 * parts count down, the tune moves on, then the mixer renders. What Apply starts is therefore
 * heard from the next block on, never inside one already made.
 */
#include "audio/player.h"

namespace audio {

namespace {

int32_t Percent(int32_t v) { return v < 0 ? 0 : (v > 100 ? 100 : v); }

// 2^(-k/20) in 1/65536: a twentieth of an octave of gain, so ten of a volume's steps of ten
// are 3 dB apart each.
constexpr int32_t kTwentieths[20] = {65536, 63304, 61147, 59064, 57052, 55109, 53232, 51419, 49667, 47975,
                                     46341, 44762, 43238, 41765, 40342, 38968, 37641, 36358, 35120, 33924};

// The buses' levels at full volume: the mix is set here (docs/sound.md gives the targets).
constexpr int32_t kEffectsLevel = kUnity;
constexpr int32_t kMusicLevel = 110000;

// In the order of Op, whose values index this table: a new op needs its name at the same place.
constexpr const char* kOpNames[] = {"title",  "game_start", "near_miss",    "level_up", "touch",
                                    "ouch",   "new_record", "game_end",     "pause",    "resume",
                                    "volume", "music_volume", "mute",       "hush",     "effect",
                                    "tune",   "tree_passed"};
constexpr int32_t kOpCount = static_cast<int32_t>(sizeof kOpNames / sizeof kOpNames[0]);

}  // namespace

int32_t VolumeGain(int32_t percent) {
    percent = Percent(percent);
    if (percent == 0) return 0;
    const int32_t down = 100 - percent;
    // Each 20 down halves the gain by the shift, the table gives the rest: 50 is 50 down, so entry
    // 10 shifted by 2, 46341 >> 2 = 11585.
    return kTwentieths[down % 20] >> (down / 20);
}

const char* OpName(Op op) {
    const int32_t i = static_cast<int32_t>(op);
    return i < kOpCount ? kOpNames[i] : "?";
}

bool OpByName(const std::string& name, Op* op) {
    for (int32_t i = 0; i < kOpCount; ++i) {
        if (name == kOpNames[i]) {
            *op = static_cast<Op>(i);
            return true;
        }
    }
    return false;
}

Player::Player() {
    // The tunes are made here, on the thread that makes the player, not in a device callback.
    SongFor(Tune::Title);
    SongFor(Tune::Play);
    UpdateGains();
}

void Player::Apply(const Command& command) {
    switch (command.op) {
        case Op::Title:
            paused_ = false;
            mixer_.Hold(Bus::Music, false);
            StartTune(Tune::Title, 100);
            break;
        case Op::GameStart:
            paused_ = false;
            passPoints_ = 0;
            mixer_.Hold(Bus::Music, false);
            Play(CueFor(Sound::Start));
            StartTune(Tune::Play, PlayTempo(0));
            break;
        case Op::NearMiss: {
            const uint32_t points = static_cast<uint32_t>(command.value);
            // The sum stays at its top rather than wrapping round to a low ping.
            passPoints_ = points > 0xFFFFFFFFu - passPoints_ ? 0xFFFFFFFFu : passPoints_ + points;
            break;
        }
        case Op::TreePassed:
            // One cue a tree, however many updates its pass scored in.
            if (passPoints_ > 0) Play(CueFor(Sound::NearMiss, passPoints_));
            passPoints_ = 0;
            break;
        case Op::LevelUp:
            Play(CueFor(Sound::LevelUp));
            // SongFor returns the same object each time, so the address tells which tune plays;
            // the title tune keeps its tempo. Level 4 gives 112 %.
            if (sequencer_.Playing() == &SongFor(Tune::Play)) sequencer_.SetTempo(PlayTempo(command.value));
            break;
        case Op::Touch:
            // The pass under way is dropped, so a TreePassed after the touch plays no ping.
            passPoints_ = 0;
            sequencer_.Stop(mixer_);
            Play(CueFor(Sound::Touch));
            break;
        case Op::Ouch:
            Play(CueFor(Sound::Ouch));
            break;
        case Op::NewRecord:
            Play(CueFor(Sound::NewRecord));
            break;
        case Op::GameEnd:
            StartTune(Tune::Title, 100);
            break;
        case Op::Pause:
            // Effects stop, the tune holds where it is; the blip says so.
            paused_ = true;
            // Waiting parts would still come due in a pause, as Block counts them down regardless.
            // They and the sounding effects go before the blip is played, or the release would
            // take the blip too.
            for (Pending& p : pending_) p.samplesLeft = -1;
            mixer_.Release(Bus::Effects);
            mixer_.Hold(Bus::Music, true);
            Play(CueFor(Sound::Pause));
            break;
        case Op::Resume:
            paused_ = false;
            mixer_.Hold(Bus::Music, false);
            Play(CueFor(Sound::Resume));
            break;
        case Op::Volume:
            volume_ = Percent(command.value);
            UpdateGains();
            break;
        case Op::MusicVolume:
            musicVolume_ = Percent(command.value);
            UpdateGains();
            break;
        case Op::Mute:
            muted_ = command.value != 0;
            UpdateGains();
            break;
        case Op::Hush:
            hushed_ = command.value != 0;
            UpdateGains();
            break;
        case Op::Effect:
            if (command.value >= 0 && command.value < kSoundCount) {
                Play(CueFor(static_cast<Sound>(command.value), 60));
            }
            break;
        case Op::Tune:
            StartTune(command.value == 0 ? Tune::Title : Tune::Play, 100);
            break;
    }
}

void Player::StartTune(Tune tune, int32_t tempo) {
    mixer_.Release(Bus::Music);
    sequencer_.Play(&SongFor(tune), tempo);
}

void Player::Play(const Cue& cue) {
    for (int32_t i = 0; i < cue.count; ++i) {
        const CuePart& part = cue.parts[i];
        if (part.delayMs <= 0) {
            Tone tone = part.tone;
            // NoteCentiHz over A4's 44000 is the ratio of the shift: 12 semitones give 88000 /
            // 44000, twice the pitch. The product needs 64 bits.
            if (part.semitones != 0) tone.centiHz = static_cast<int32_t>(
                (static_cast<int64_t>(tone.centiHz) * NoteCentiHz(part.semitones)) / 44000);
            if (part.voice >= 0) {
                mixer_.PlayEffectOn(part.voice, tone);
            } else {
                mixer_.PlayEffect(tone);
            }
            continue;
        }
        // The first free slot takes the part; with all of them in use it is dropped. The named
        // voice is not kept, so a delayed part sounds on any free one.
        for (Pending& p : pending_) {
            if (p.samplesLeft >= 0) continue;
            p.tone = part.tone;
            p.semitones = part.semitones;
            p.samplesLeft = part.delayMs * kSamplesPerMs;
            break;
        }
    }
}

void Player::UpdateGains() {
    // The volume is the game's: effects at it, the music at its share of it.
    const int64_t volume = VolumeGain(volume_);
    mixer_.SetGain(Bus::Effects, static_cast<int32_t>((kEffectsLevel * volume) >> 16));
    // In 64 bits, as 110000 * 65536 is past 32. At the first settings, 80 and 60, the gains are
    // 32768 and 16384: the music gets 110000 / 2 / 4 = 13750.
    mixer_.SetGain(Bus::Music, static_cast<int32_t>((((kMusicLevel * volume) >> 16) * VolumeGain(musicVolume_)) >> 16));
    mixer_.SetMasterGain(muted_ || hushed_ ? 0 : kUnity);
}

void Player::Block() {
    for (Pending& p : pending_) {
        if (p.samplesLeft < 0) continue;
        p.samplesLeft -= kControlBlock;
        // Below zero, not at it: a part due exactly at a block's end starts with the next block,
        // others at the start of the block their moment falls in. The slot is already free here,
        // and the new cue has no delay, so Play sends it straight to the mixer.
        if (p.samplesLeft < 0) {
            Cue one;
            one.count = 1;
            one.parts[0].tone = p.tone;
            one.parts[0].semitones = p.semitones;
            Play(one);
        }
    }
    // Blocks are still rendered in a pause, for the blip and the music's fade.
    if (!paused_) sequencer_.Advance(mixer_);
    mixer_.RenderBlock(block_);
    blockUsed_ = 0;
}

void Player::Render(int16_t* stereo, int32_t frames) {
    while (frames > 0) {
        // True at the first call too, since blockUsed_ starts at a whole block.
        if (blockUsed_ == kControlBlock) Block();
        int32_t n = kControlBlock - blockUsed_;
        if (n > frames) n = frames;
        for (int32_t i = 0; i < 2 * n; ++i) stereo[i] = block_[2 * blockUsed_ + i];
        blockUsed_ += n;
        stereo += 2 * n;
        frames -= n;
    }
}

bool Player::Sounding() const {
    if (mixer_.Sounding()) return true;
    // A cue can be silent between its parts: the first tone of Ouch ends after 280 ms, the next
    // starts at 300.
    for (const Pending& p : pending_) {
        if (p.samplesLeft >= 0) return true;
    }
    return false;
}

}  // namespace audio
