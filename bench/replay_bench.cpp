#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "replay/format.h"
#include "replay/game_state.h"
#include "replay/verify.h"
#include "runner/random_keys.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The longest golden run's game (484 updates), as a server or --verify meets it: the file
// read, the game built and played on the rules, every digest compared. No drawing.
void BM_VerifyLongestGoldenRun(benchmark::State& state) {
    const std::string bytes = ReadFile(KD_SOURCE_DIR "/tests/golden/level_up.1.kdreplay");
    uint32_t updates = 0;
    for (auto _ : state) {
        const replay::Verification v = replay::Verify(bytes);
        if (v.verdict != replay::Verdict::Verified) state.SkipWithError(v.reason.c_str());
        updates = v.updates;
        benchmark::DoNotOptimize(v.score);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * updates);  // updates per second
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["updates"] = updates;
}
BENCHMARK(BM_VerifyLongestGoldenRun);

// The size of ten minutes of play (18,000 updates) with the random player's keys: how often
// they change is what the file's length depends on, with one digest per 300 updates.
void BM_TenMinuteRandomRunFile(benchmark::State& state) {
    constexpr uint32_t kUpdates = 10 * 60 * 30;
    sim::RandomKeys random(static_cast<uint64_t>(state.range(0)));
    replay::Replay run;
    run.gameVersion = "1.1.0";
    for (uint32_t update = 1; update <= kUpdates; ++update) {
        scene::KeySnapshot snapshot;
        for (const int key : random.At(update, true)) snapshot.Press(key);
        const uint16_t keys = replay::KeysOf(snapshot);
        if (run.keys.empty() || run.keys.back().keys != keys) run.keys.push_back({keys, 0});
        ++run.keys.back().length;
    }
    run.updates = kUpdates;
    run.digests.assign(replay::DigestCount(kUpdates), 0x12345678u);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = replay::Encode(run);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["key_runs"] = static_cast<double>(run.keys.size());
}
BENCHMARK(BM_TenMinuteRandomRunFile)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
