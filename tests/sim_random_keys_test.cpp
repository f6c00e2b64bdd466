// The runner's random player: a seed gives one run, the run plays the games asked for, and the
// keys it holds are a player's.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/spawner.h"
#include "platform/keys.h"
#include "record/high_score.h"
#include "tests/scene_support.h"
#include "runner/random_keys.h"
#include "runner/sim.h"

namespace {

struct SimRun {
    int status;
    std::string out;
    std::string err;
};

SimRun Sim(const std::vector<std::string>& args) {
    fixture::ScratchDir scratch;
    std::ostringstream out, err;
    const int status = sim::Run(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(RandomKeys, ASeedGivesOneRunOfTheGamesAskedFor) {
    const SimRun first = Sim({"--random-keys", "7", "--games", "4", "--trace", "--report-memory"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("at the end, 4 games"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("after game 1 "), std::string::npos) << first.err;
    EXPECT_EQ(Sim({"--random-keys", "7", "--games", "4", "--trace"}).out, first.out);
    EXPECT_NE(Sim({"--random-keys", "8", "--games", "4", "--trace"}).out, first.out);
}

TEST(RandomKeys, TakesNoKeyScriptBesideIt) {
    const SimRun run = Sim({"--random-keys", "7", "--keys", KD_SOURCE_DIR "/tests/golden/title_then_game.keys"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("exclude each other"), std::string::npos) << run.err;
    EXPECT_EQ(Sim({"--random-keys", "-3"}).status, 2);
}

TEST(RandomKeys, HoldsAPlayersKeys) {
    sim::RandomKeys keys(1);
    // The title: a start key comes within a couple of seconds.
    int64_t update = 1;
    bool started = false;
    for (; update < 60 && !started; ++update) started = !keys.At(update, false).empty();
    EXPECT_TRUE(started);
    // In play: mostly the arrows, sometimes nothing, now and then a practice key.
    std::set<int> seen;
    int changes = 0;
    std::vector<int> last;
    for (int64_t end = update + 200000; update < end; ++update) {
        const std::vector<int>& held = keys.At(update, true);
        if (held != last) ++changes;
        last = held;
        seen.insert(held.begin(), held.end());
        if (held.empty()) seen.insert(-1);
    }
    for (const int key : {vk::Up, vk::Down, static_cast<int>('W'), vk::Digit0 + 5, -1}) {
        EXPECT_EQ(seen.count(key), 1u) << key;
    }
    EXPECT_GT(200000 / changes, 5) << "keys held for a few frames at least";
    EXPECT_LT(200000 / changes, 60) << "and changed within a couple of seconds";
}

}  // namespace
