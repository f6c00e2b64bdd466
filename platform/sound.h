#pragma once

#include <cstdint>
#include <string>

// Sound out: the mixer's frames pulled on the backend's own thread.
namespace platform {

// Sound out: interleaved 16-bit stereo frames, asked of `pull` on the backend's own audio
// thread (headless: as the virtual clock moves), `count` frames at a time. pull must not
// block and must not wait for the game's thread.
using AudioPull = void (*)(int16_t* frames, int32_t count, void* context);
// Opens the default output at `rate` frames a second, paused. False with *why when there is
// no sound device (no sound server, no card): the game then plays on in silence. A device
// that goes away later is said once on stderr, and the pulls stop.
bool OpenAudio(int32_t rate, AudioPull pull, void* context, std::string* why);
// A paused output asks nothing of pull and plays silence.
void PauseAudio(bool paused);
// After it returns, pull is not called again.
void CloseAudio();

}  // namespace platform
