#include <benchmark/benchmark.h>

#include <vector>

#include "audio/player.h"

// The mixer's cost: a device's worth of frames with every voice sounding, the in-play tune
// on its four and long effects on the other eight. The share of a core is the time per
// iteration over the 21.3 ms the 1024 frames last.
namespace {

void BM_MixAllVoices(benchmark::State& state) {
    audio::Player player;
    std::vector<int16_t> out(2 * 1024);
    int32_t frames = 0;
    for (auto _ : state) {
        // Every half second, all eight effect voices again: a fanfare, a level step and a start.
        if (frames % 24000 < 1024) {
            player.Apply({audio::Op::GameStart, 0});
            player.Apply({audio::Op::LevelUp, 3});
            player.Apply({audio::Op::NewRecord, 0});
            player.Apply({audio::Op::NearMiss, 100});
        }
        player.Render(out.data(), 1024);
        frames += 1024;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    // Shown with an "s" after it: the rate counter inverted, time over the frames' duration.
    state.counters["core_percent"] = benchmark::Counter(
        state.iterations() * 1024.0 / 48000.0 / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixAllVoices);

}  // namespace
