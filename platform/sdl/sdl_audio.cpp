// Sound out through SDL: one device, a callback that pulls the game's mixer straight into
// SDL's buffer (at most 1024 frames, about 21 ms at 48 kHz). A device that goes away (a sound
// server stopped) is looked for again every two seconds and taken as soon as it is back; in
// between a thread of ours pulls the mixer at the device's pace, so that what the game said
// meanwhile (a mute, a tune) is heard as it stands, not late.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sound.h"

namespace sdl_audio {

namespace {

constexpr Uint16 kDeviceFrames = 1024;

constexpr Uint32 kRetryMs = 2000;

struct Output {
    SDL_AudioDeviceID device = 0;
    platform::AudioPull pull = nullptr;
    void* context = nullptr;
    int32_t rate = 0;
    bool playing = false;   // not paused by the game
    bool away = false;      // the device went away: looked for again
    Uint32 lastTry = 0;
    std::thread stand_in;   // pulls while the device is away
    std::atomic<bool> standing{false};
};

Output output;

// The mixer pulled in real time with nowhere to go, until told to stop.
void StandIn() {
    std::vector<int16_t> frames(2 * kDeviceFrames);
    const auto chunk = std::chrono::microseconds(1000000LL * kDeviceFrames / output.rate);
    auto next = std::chrono::steady_clock::now();
    while (output.standing.load()) {
        output.pull(frames.data(), kDeviceFrames, output.context);
        next += chunk;
        std::this_thread::sleep_until(next);
    }
}

void StartStandIn() {
    if (output.standing.load() || output.pull == nullptr) return;
    output.standing = true;
    output.stand_in = std::thread(StandIn);
}

void StopStandIn() {
    if (!output.standing.load()) return;
    output.standing = false;
    output.stand_in.join();
}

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

namespace {

// Once SDL has looked for a device, what the looking left behind goes back to the system.
// With none opened, that is ALSA's configuration above all: SDL's ALSA driver reads it (on a
// thread of SDL's own, in thousands of small blocks, some 300 KB) and ALSA keeps it cached
// after the driver has let go; the next look reads it anew. It is let go only then: a device
// of ALSA's in use holds on to it. Either way the heap's free pages are handed back.
void LetGoOfTheLook(bool opened) {
    if (!opened) {
        using FreeCache = int (*)();
        // Only where SDL brought ALSA's library in.
        if (auto freeCache = reinterpret_cast<FreeCache>(dlsym(RTLD_DEFAULT, "snd_config_update_free_global"))) {
            freeCache();
        }
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// SDL's look for the default device.
SDL_AudioDeviceID Look(std::string* why) {
    QuietStderr quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = std::string("no sound (") + SDL_GetError() + ")";
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = output.rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // SDL converts whatever the device wants from what we give: no changes allowed.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        *why = std::string("no sound device (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return device;
}

// The default device at the rate, paused; 0 when there is none.
SDL_AudioDeviceID OpenDevice(std::string* why) {
    const SDL_AudioDeviceID device = Look(why);
    LetGoOfTheLook(device != 0);
    return device;
}

}  // namespace

void DeviceRemoved(uint32_t which) {
    if (output.device == 0 || which != output.device) return;
    std::fprintf(stderr, "kippeldash: the sound device went away; playing on without sound until it is back\n");
    SDL_CloseAudioDevice(output.device);
    output.device = 0;
    // SDL's driver may hold on to the server that went: it is started afresh for each look.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.away = true;
    output.lastTry = SDL_GetTicks();
    if (output.playing) StartStandIn();
}

void Poll() {
    if (!output.away || SDL_GetTicks() - output.lastTry < kRetryMs) return;
    output.lastTry = SDL_GetTicks();
    std::string why;
    const SDL_AudioDeviceID device = OpenDevice(&why);
    if (device == 0) return;
    StopStandIn();
    output.device = device;
    output.away = false;
    std::fprintf(stderr, "kippeldash: the sound device is back (%s)\n", SDL_GetCurrentAudioDriver());
    if (output.playing) SDL_PauseAudioDevice(device, 0);
}

}  // namespace sdl_audio

namespace platform {

bool OpenAudio(int32_t rate, AudioPull pull, void* context, std::string* why) {
    using sdl_audio::output;
    CloseAudio();
    output.pull = pull;
    output.context = context;
    output.rate = rate;
    output.device = sdl_audio::OpenDevice(why);
    return output.device != 0;
}

void PauseAudio(bool paused) {
    using sdl_audio::output;
    output.playing = !paused;
    if (output.device != 0) SDL_PauseAudioDevice(output.device, paused ? 1 : 0);
    if (output.away && paused) sdl_audio::StopStandIn();
    if (output.away && !paused) sdl_audio::StartStandIn();
}

void CloseAudio() {
    using sdl_audio::output;
    sdl_audio::StopStandIn();
    output.away = false;
    output.playing = false;
    if (output.device == 0) return;
    SDL_CloseAudioDevice(output.device);
    output.device = 0;
}

}  // namespace platform
