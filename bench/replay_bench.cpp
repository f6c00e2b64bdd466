#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/game_state.h"
#include "replay/recorder.h"
#include "replay/verify.h"
#include "bench/flat_rules.h"
#include "runner/random_keys.h"
#include "tests/autopilot.h"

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

// The two runs the verifier is weighed on against the flat floor.
// A record run as the board meets them: the autopilot's first game of 2,800 updates or more
// (it reaches the top levels, where the trees are many).
replay::Replay RecordRun() {
    for (uint32_t seed = 1; seed < 2000; ++seed) {
        replay::Replay r = replay::PlayRecorded(
            seed,
            [seed](uint32_t update, const game::State& s) -> uint16_t {
                switch (autopilot::Steering(s, seed, update)) {
                    case autopilot::Steer::Up: return game::kKeyUp;
                    case autopilot::Steer::Down: return game::kKeyDown;
                    case autopilot::Steer::Hold: break;
                }
                return 0;
            },
            "bench");
        if (r.updates >= 2800) return r;
    }
    return {};
}

// A long practice run at level 0 (its key, 1, held throughout): steered through the gaps
// for up to 155,000 updates, then let go until the first tree ends it; the first generator
// state whose game lasts 100,000 updates or more (else the longest of those tried).
replay::Replay PracticeRun() {
    constexpr uint32_t kSteered = 155000;
    constexpr uint16_t level0 = game::kKeyDigit0 << 1;
    auto keys = [](uint32_t update, const game::State& s) -> uint16_t {
        if (update > kSteered) return level0;
        const int32_t target = autopilot::GapMiddle(s, -60, 240);
        const uint16_t steer = s.heroY > target + 3 ? game::kKeyUp : s.heroY < target - 3 ? game::kKeyDown : 0;
        return static_cast<uint16_t>(level0 | steer);
    };
    replay::Replay longest;
    for (uint32_t seed = 1; seed <= 300 && longest.updates < 100000; ++seed) {
        replay::Replay r = replay::PlayRecorded(seed, keys, "bench", kSteered + 10000);
        if (r.updates > longest.updates && r.updates < kSteered + 10000) longest = std::move(r);
    }
    return longest;
}

double TreesPerUpdate(const replay::Replay& r) {
    game::State s;
    s.random = r.startState;
    replay::KeyFeed feed(r.keys);
    uint64_t trees = 0;
    for (uint32_t u = 1; u <= r.updates; ++u) {
        game::Step(s, feed.Next(), game::Hooks{});
        trees += static_cast<uint64_t>(s.obstacleCount);
    }
    return static_cast<double>(trees) / r.updates;
}

// The verifier beside the floor, in one run: rounds of each in turn (so that the machine's
// load falls on both alike), each round long enough to time, the medians compared. The real
// check is the whole of replay::Verify on the file's bytes; the floor plays the decoded keys.
void VerifyAgainstTheFloor(benchmark::State& state, const replay::Replay& run) {
    using Clock = std::chrono::steady_clock;
    const std::string bytes = replay::Encode(run);
    const replay::Verification check = replay::Verify(bytes);
    const flat::Outcome floor = flat::Play(run);
    if (check.verdict != replay::Verdict::Verified) {
        state.SkipWithError(("the run does not verify: " + check.reason).c_str());
        return;
    }
    if (floor.score != check.score || floor.updates != check.updates) {
        state.SkipWithError("the flat floor's score or length is not the rules'");
        return;
    }
    const uint32_t repeats = std::max<uint32_t>(1, 2000000 / run.updates);  // about 2 M updates a timing
    auto time = [repeats](auto&& body) {
        const auto start = Clock::now();
        for (uint32_t i = 0; i < repeats; ++i) body();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    std::vector<double> real, flatFloor;
    for (auto _ : state) {
        for (int round = 0; round < 11; ++round) {
            real.push_back(time([&bytes] { benchmark::DoNotOptimize(replay::Verify(bytes).score); }));
            flatFloor.push_back(time([&run] { benchmark::DoNotOptimize(flat::Play(run).score); }));
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double perUpdate = static_cast<double>(repeats) * run.updates;
    state.counters["updates"] = run.updates;
    state.counters["trees_per_update"] = TreesPerUpdate(run);
    state.counters["verify_ns_per_update"] = median(real) / perUpdate;
    state.counters["floor_ns_per_update"] = median(flatFloor) / perUpdate;
    state.counters["ratio"] = median(real) / median(flatFloor);
}

void BM_VerifyRecordRunAgainstTheFlatFloor(benchmark::State& state) {
    static const replay::Replay run = RecordRun();
    VerifyAgainstTheFloor(state, run);
}
BENCHMARK(BM_VerifyRecordRunAgainstTheFlatFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_VerifyPracticeRunAgainstTheFlatFloor(benchmark::State& state) {
    static const replay::Replay run = PracticeRun();
    VerifyAgainstTheFloor(state, run);
}
BENCHMARK(BM_VerifyPracticeRunAgainstTheFlatFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
