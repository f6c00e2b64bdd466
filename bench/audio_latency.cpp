// From an event to its sound: the time from a command pushed on the game's thread to the
// callback that hands the device the first sample of its sound, on the real backend (SDL:
// run it with a sound server, bench/audio_latency.sh starts a private one). Prints the median
// and the worst of 40 events.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/command_ring.h"
#include "audio/player.h"
#include "platform/sound.h"

namespace {

int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Probe {
    audio::Player player;
    audio::CommandRing<audio::Command, 64> ring;
    std::atomic<int64_t> pushed{0};
    std::atomic<int64_t> heard{0};
};

// The same work as the game's pull: the commands, then the mixer.
void Pull(int16_t* frames, int32_t count, void* context) {
    auto* probe = static_cast<Probe*>(context);
    audio::Command command;
    while (probe->ring.Pop(&command)) probe->player.Apply(command);
    probe->player.Render(frames, count);
    if (probe->pushed.load() == 0 || probe->heard.load() != 0) return;
    for (int32_t i = 0; i < 2 * count; ++i) {
        if (frames[i] != 0) {
            probe->heard.store(NowMicros());
            return;
        }
    }
}

}  // namespace

int main() {
    static Probe probe;
    std::string why;
    if (!platform::OpenAudio(audio::kSampleRate, Pull, &probe, &why)) {
        std::fprintf(stderr, "audio_latency: %s\n", why.c_str());
        return 1;
    }
    platform::PauseAudio(false);
    // A null sink with nothing to play sleeps for its whole idle period (up to 2 s) before it
    // takes a new stream's first samples: the figure is for a device that plays.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<int64_t> micros;
    for (int i = 0; i < 40; ++i) {
        // Events come at any moment of the device's period.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + (i * 37) % 100));
        probe.heard.store(0);
        probe.pushed.store(NowMicros());
        probe.ring.Push({audio::Op::Effect, static_cast<int32_t>(audio::Sound::Pause)});
        for (int wait = 0; wait < 1000 && probe.heard.load() == 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (probe.heard.load() != 0) micros.push_back(probe.heard.load() - probe.pushed.load());
        probe.pushed.store(0);
    }
    platform::CloseAudio();
    if (micros.empty()) {
        std::fprintf(stderr, "audio_latency: no event was ever heard\n");
        return 1;
    }
    if (std::getenv("KD_LATENCY_ALL") != nullptr) {
        for (int64_t m : micros) std::printf("%.1f ", m / 1000.0);
        std::printf("\n");
    }
    std::sort(micros.begin(), micros.end());
    std::printf("event to first sample: median %.1f ms, worst %.1f ms (%zu events)\n", micros[micros.size() / 2] / 1000.0,
                micros.back() / 1000.0, micros.size());
    return 0;
}
