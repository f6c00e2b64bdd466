// The running program on a real display (Xvfb in bench/runtime.sh): the whole loop with the
// SDL backend, the title (or a game) drawn every frame. Reports the CPU time per second of
// wall time and the frame period, over ten seconds after a second of warm-up.
//   KD_RUNTIME_SCENE=game  plays games instead of showing the title, steered through the gaps
//                          as a player steers (tests/autopilot.h), so that most frames are play
//   KD_RUNTIME_SCENE=falls games with no key down: each falls onto its first tree, so most
//                          frames are the "ouch" over the whole screen and a game starts every 4 s
//   KD_RUNTIME_SCENE=watch KD_RUNTIME_REPLAY=FILE  watches that replay (again from its start
//                          when it ends), as Enter on the title does
//   KD_RUNTIME_SCALE=N     the window N times over (default: chosen from the screen)
//   KD_RUNTIME_FULLSCREEN=1  on the whole screen
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/watched_replay.h"
#include "app/scene_factory.h"
#include "app/settings.h"
#include "game/game_scene.h"
#include "platform/display.h"
#include "platform/files.h"
#include "replay/format.h"
#include "tests/autopilot.h"

namespace {

constexpr double kWarmUpMs = 1000;
constexpr double kMeasuredMs = 10000;
constexpr double kFramePeriodMs = 1000.0 / 30;

double WallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The processor time of the whole process, every thread's (SDL's and the display's too).
double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Resident memory now, from /proc/self/status; 0 where there is none.
double ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6);
    }
    return 0;
}

struct Recording {
    double firstDraw = -1;
    double cpuStart = 0;
    double cpuEnd = 0;
    std::vector<double> draws;  // wall time at each measured Draw
    double rssKb = 0;           // as the measurement ends, the window still open
    bool done = false;
};
Recording recording;
bool playGames = false;
bool steered = false;
std::string watched;  // the bytes of the replay watched, when one is

// The real scene inside, the stopwatch around it; it never hands over to another scene.
class TimedScene : public scene::Scene {
public:
    explicit TimedScene(gfx::Bitmap& surface) : surface_(surface) { Rebuild(); }
    scene::SceneResult Update(const scene::KeySnapshot& keys) override {
        scene::KeySnapshot seen = keys;
        const auto* game = dynamic_cast<const game::GameScene*>(inner_.get());
        if (steered && game != nullptr) {
            const autopilot::Steer steer = autopilot::Steering(game->state, games_, updates_++);
            if (steer == autopilot::Steer::Up) seen.Press(vk::Up);
            if (steer == autopilot::Steer::Down) seen.Press(vk::Down);
        }
        if (inner_->Update(seen) != scene::kStay && (playGames || !watched.empty())) {  // over: the next
            ++games_;
            updates_ = 0;
            Rebuild();
        }
        return scene::kStay;
    }
    void Draw() override {
        inner_->Draw();
        const double now = WallMs();
        Recording& r = recording;
        if (r.firstDraw < 0) r.firstDraw = now;
        if (r.done || now - r.firstDraw < kWarmUpMs) return;
        if (r.draws.empty()) r.cpuStart = CpuMs();
        r.draws.push_back(now);
        if (now - r.draws.front() >= kMeasuredMs) {
            r.cpuEnd = CpuMs();
            r.rssKb = ResidentKb();
            r.done = true;
            platform::PostQuit();
        }
    }

private:
    void Rebuild() {
        if (!watched.empty()) {
            inner_ = app::WatchedReplay::Make(watched, run_.Get(surface_));
            return;
        }
        inner_ = app::MakeScene(playGames ? scene::kGoToGame : scene::kGoToTitle, run_.Get(surface_));
    }
    gfx::Bitmap& surface_;
    app::RunServices run_;
    std::unique_ptr<scene::Scene> inner_;
    uint32_t games_ = 1;
    uint32_t updates_ = 0;
};

std::unique_ptr<scene::Scene> MakeTimedScene(scene::SceneResult, gfx::Bitmap& surface) {
    return std::make_unique<TimedScene>(surface);
}

void BM_RunningProgram(benchmark::State& state) {
    const char* scene = std::getenv("KD_RUNTIME_SCENE");
    steered = scene != nullptr && std::strcmp(scene, "game") == 0;
    playGames = steered || (scene != nullptr && std::strcmp(scene, "falls") == 0);
    if (scene != nullptr && std::strcmp(scene, "watch") == 0) {
        const char* file = std::getenv("KD_RUNTIME_REPLAY");
        std::string why;
        app::RunServices probe;
        gfx::Bitmap surface(app::kClientWidth, app::kClientHeight);
        if (file == nullptr || platform::ReadSmallFile(file, replay::kMaxFileBytes, &watched, &why) != platform::FileRead::Ok ||
            app::WatchedReplay::Make(watched, probe.Get(surface)) == nullptr) {
            state.SkipWithError("KD_RUNTIME_REPLAY names no replay to watch");
            return;
        }
    }
    for (auto _ : state) {
        app::Settings settings;
        if (const char* scale = std::getenv("KD_RUNTIME_SCALE")) settings.scale = std::atoi(scale);
        const char* fullscreen = std::getenv("KD_RUNTIME_FULLSCREEN");
        settings.fullscreen = fullscreen != nullptr && std::strcmp(fullscreen, "1") == 0;
        if (app::Run(MakeTimedScene, settings) != 0) {
            state.SkipWithError(platform::LastError());
            return;
        }
    }
    const Recording& r = recording;
    if (r.draws.size() < 2) {
        state.SkipWithError("the window closed before the measurement ended");
        return;
    }
    const double wall = r.draws.back() - r.draws.front();
    double shortest = 1e9;
    double longest = 0;
    std::vector<double> offsets;  // from 33.33 ms, either way
    for (size_t i = 1; i < r.draws.size(); ++i) {
        const double period = r.draws[i] - r.draws[i - 1];
        shortest = std::min(shortest, period);
        longest = std::max(longest, period);
        offsets.push_back(std::abs(period - kFramePeriodMs));
    }
    std::sort(offsets.begin(), offsets.end());
    state.counters["cpu_pct"] = 100.0 * (r.cpuEnd - r.cpuStart) / wall;
    state.counters["frames"] = static_cast<double>(r.draws.size());
    state.counters["mean_ms"] = wall / static_cast<double>(r.draws.size() - 1);
    state.counters["min_ms"] = shortest;
    state.counters["max_ms"] = longest;
    // A host that preempts the process now and then shows in the worst frame alone.
    state.counters["p99_offset_ms"] = offsets[offsets.size() * 99 / 100];
    state.counters["worst_offset_ms"] = offsets.back();
    state.counters["rss_kb"] = r.rssKb;
}

BENCHMARK(BM_RunningProgram)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
