/*
 * Scene events and sound settings become commands that the game's thread pushes into a ring. The
 * device's callback, Pull, empties the ring into the player and then renders. Commands sent before
 * Open wait in the ring, so the starting volumes and title are applied at the first pull.
 */
#include "app/sound_out.h"

#include <cstdio>

#include "platform/sound.h"

namespace app {

audio::Op OpFor(scene::EventKind kind) {
    switch (kind) {
        case scene::EventKind::GameStart: return audio::Op::GameStart;
        case scene::EventKind::NearMiss: return audio::Op::NearMiss;
        case scene::EventKind::LevelUp: return audio::Op::LevelUp;
        case scene::EventKind::Touch: return audio::Op::Touch;
        case scene::EventKind::Ouch: return audio::Op::Ouch;
        case scene::EventKind::NewRecord: return audio::Op::NewRecord;
        case scene::EventKind::GameEnd: return audio::Op::GameEnd;
        case scene::EventKind::Pause: return audio::Op::Pause;
        case scene::EventKind::Resume: return audio::Op::Resume;
        case scene::EventKind::TreePassed: return audio::Op::TreePassed;
    }
    return audio::Op::Title;
}

SoundOut::SoundOut(const Settings& settings) : muted_(settings.mute), volume_(settings.volume) {
    Send(audio::Op::Volume, settings.volume);
    Send(audio::Op::MusicVolume, settings.musicVolume);
    Send(audio::Op::Mute, settings.mute ? 1 : 0);
    Send(audio::Op::Title, 0);  // the game starts on the title
}

// Runs before the ring and player are destroyed, so the device is closed while what Pull uses
// still exists.
SoundOut::~SoundOut() { Close(); }

void SoundOut::Close() {
    if (open_) platform::CloseAudio();
    open_ = false;
}

// opened_ is set before the attempt and never cleared, so neither a failed open nor a Close leads
// to a second try.
void SoundOut::Open() {
    if (opened_) return;
    opened_ = true;
    std::string why;
    open_ = platform::OpenAudio(audio::kSampleRate, &SoundOut::Pull, this, &why);
    if (!open_) {
        std::fprintf(stderr, "kippeldash: %s; playing on without sound\n", why.c_str());
        return;
    }
    platform::PauseAudio(false);
}

void SoundOut::Report(const scene::Event& event) {
    Send(OpFor(event.kind), static_cast<int32_t>(event.value));
}

void SoundOut::SetMuted(bool muted) {
    muted_ = muted;
    Send(audio::Op::Mute, muted ? 1 : 0);
}

void SoundOut::SetVolume(int32_t volume) {
    // The clamped value is both kept and sent: 130 becomes 100, -10 becomes 0.
    volume_ = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    Send(audio::Op::Volume, volume_);
}

void SoundOut::SetMusicVolume(int32_t volume) {
    Send(audio::Op::MusicVolume, volume < 0 ? 0 : (volume > 100 ? 100 : volume));
}

void SoundOut::SetHushed(bool hushed) {
    // A repeated state sends nothing, so calling this often does not fill the ring.
    if (hushed == hushed_) return;
    hushed_ = hushed;
    Send(audio::Op::Hush, hushed ? 1 : 0);
}

void SoundOut::Send(audio::Op op, int32_t value) {
    // A device that never opened or went away reads nothing: the ring fills and says no.
    ring_.Push({op, value});
}

// context is the SoundOut that Open handed over. Commands are applied before rendering, so they
// are heard from this buffer's first frame.
void SoundOut::Pull(int16_t* frames, int32_t count, void* context) {
    auto* self = static_cast<SoundOut*>(context);
    audio::Command command;
    while (self->ring_.Pop(&command)) self->player_.Apply(command);
    self->player_.Render(frames, count);
}

}  // namespace app
