#pragma once

#include <cstdint>
#include <string>

#include "app/settings.h"
#include "audio/command_ring.h"
#include "audio/player.h"
#include "scene/services.h"

// The game's sound: the scenes' events and the player's controls, handed from the game's
// thread to the audio thread's player through a ring, with no lock in the device's callback.
// It only listens: nothing here is ever read back by the rules.
namespace app {

// What the player does with an event of the scenes or the shell.
audio::Op OpFor(scene::EventKind kind);

class SoundOut {
public:
    explicit SoundOut(const Settings& settings);
    ~SoundOut();
    SoundOut(const SoundOut&) = delete;
    SoundOut& operator=(const SoundOut&) = delete;

    // The device, once; without one, a line on stderr and silence from then on.
    void Open();
    bool IsOpen() const { return open_; }
    // No more pulls after it; before the platform lets go of everything.
    void Close();

    // The game's thread only, from here on.
    void Report(const scene::Event& event);
    void SetMuted(bool muted);
    bool Muted() const { return muted_; }
    // 0..100, the game's volume (effects, and the music's share of it).
    void SetVolume(int32_t volume);
    int32_t Volume() const { return volume_; }
    // 0..100, the music's share of the volume.
    void SetMusicVolume(int32_t volume);
    // Silent while another window has the keyboard, when the settings ask for it.
    void SetHushed(bool hushed);
    bool Hushed() const { return hushed_; }

private:
    static void Pull(int16_t* frames, int32_t count, void* context);
    void Send(audio::Op op, int32_t value);

    audio::Player player_;  // the audio thread's, once the device is open
    audio::CommandRing<audio::Command, 256> ring_;
    bool open_ = false;
    bool opened_ = false;
    bool muted_ = false;
    bool hushed_ = false;
    int32_t volume_ = 80;
};

}  // namespace app
