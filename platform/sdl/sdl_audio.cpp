// Sound out through SDL: one device, a callback that pulls the game's mixer straight into
// SDL's buffer (at most 1024 frames, about 21 ms at 48 kHz).
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/sound.h"

namespace sdl_audio {

namespace {

constexpr Uint16 kDeviceFrames = 1024;

struct Output {
    SDL_AudioDeviceID device = 0;
    platform::AudioPull pull = nullptr;
    void* context = nullptr;
};

Output output;

// ALSA's library writes lines of its own on stderr when it finds no card. While SDL looks for
// a device stderr goes nowhere: the game says in one line what came of it.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

void SDLCALL Callback(void*, Uint8* stream, int length) {
    const int32_t frames = length / 4;
    output.pull(reinterpret_cast<int16_t*>(stream), frames, output.context);
    // A device that asks for an odd byte count gets silence for the rest.
    if (frames * 4 < length) std::memset(stream + frames * 4, 0, static_cast<size_t>(length - frames * 4));
}

}  // namespace

void DeviceRemoved(uint32_t which) {
    if (output.device == 0 || which != output.device) return;
    std::fprintf(stderr, "kippeldash: the sound device went away; playing on without sound\n");
    SDL_CloseAudioDevice(output.device);
    output.device = 0;
}

}  // namespace sdl_audio

namespace platform {

bool OpenAudio(int32_t rate, AudioPull pull, void* context, std::string* why) {
    using sdl_audio::output;
    if (output.device != 0) CloseAudio();
    sdl_audio::QuietStderr quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = std::string("no sound (") + SDL_GetError() + ")";
        return false;
    }
    output.pull = pull;
    output.context = context;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = sdl_audio::kDeviceFrames;
    want.callback = sdl_audio::Callback;
    SDL_AudioSpec have{};
    // SDL converts whatever the device wants from what we give: no changes allowed.
    output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output.device == 0) {
        *why = std::string("no sound device (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void PauseAudio(bool paused) {
    if (sdl_audio::output.device != 0) SDL_PauseAudioDevice(sdl_audio::output.device, paused ? 1 : 0);
}

void CloseAudio() {
    if (sdl_audio::output.device == 0) return;
    SDL_CloseAudioDevice(sdl_audio::output.device);
    sdl_audio::output.device = 0;
}

}  // namespace platform
