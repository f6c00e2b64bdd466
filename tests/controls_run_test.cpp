// The controls through the runner, as a player meets them: other keys for the same game, a
// game on one button, a slower game that keeps no record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay/format.h"
#include "tests/data_dir.h"
#include "runner/sim.h"

namespace {

namespace fs = std::filesystem;

fs::path Fixture(const char* name) { return fs::path(KD_SOURCE_DIR) / "tests" / name; }

using fixture::DataDir;
using fixture::ReadFile;

// With an empty dir no --data-dir is passed at all. A run that returns anything but 0 is marked as
// a failure with its error text, but the trace is still returned and the test goes on.
std::string Trace(std::vector<std::string> args, const fs::path& dir = {}) {
    args.push_back("--trace");
    if (!dir.empty()) args.insert(args.end(), {"--data-dir", dir.string()});
    std::ostringstream out, err;
    EXPECT_EQ(sim::Run(args, out, err), 0) << err.str();
    return out.str();
}

std::string LastLine(const std::string& trace) {
    // The trace ends in a newline, so the search starts at the character before it. For "a\nb\n",
    // of size 4, it starts at index 2, finds the newline at 1 and returns "b\n". With a single
    // line nothing is found, npos + 1 wraps to 0 and the whole trace comes back.
    const size_t end = trace.find_last_of('\n', trace.size() - 2);
    return trace.substr(end + 1);
}

TEST(ControlsRunTest, WAndSPlayTheArrowsGameAndItIsRecorded) {
    const std::string arrows = Fixture("golden/title_then_game.keys").string();
    const std::string ws = Fixture("controls/title_then_game_ws.keys").string();
    const fs::path plain = DataDir("arrows", "");
    // practice_keys=0 has to go with up=W: W is a practice key, and while those are on the file's
    // binding gives way to the arrows.
    const fs::path bound = DataDir("ws", "up=W\ndown=S\npractice_keys=0\n");
    const std::string expected = Trace({"--keys", arrows, "--updates", "400"}, plain);
    EXPECT_EQ(Trace({"--keys", ws, "--updates", "400"}, bound), expected);
    // This stops the test if no record was written, so the comparison below is of a real file.
    ASSERT_TRUE(fs::exists(plain / "hiscore.cfg"));
    EXPECT_EQ(ReadFile(bound / "hiscore.cfg"), ReadFile(plain / "hiscore.cfg"));
    // The same keys from the command line; the arrows left unbound steer nothing.
    EXPECT_EQ(Trace({"--keys", ws, "--updates", "400", "--up", "W", "--down", "S", "--practice-keys", "0"}), expected);
    EXPECT_NE(Trace({"--keys", arrows, "--updates", "400"}, bound), expected);
    fs::remove_all(plain);
    fs::remove_all(bound);
}

TEST(ControlsRunTest, HalfSpeedPlaysTheSameUpdatesAndLeavesTheRecordAlone) {
    const std::string arrows = Fixture("golden/title_then_game.keys").string();
    const fs::path full = DataDir("full", "");
    const fs::path slow = DataDir("slow", "speed=50\n");
    const std::string expected = Trace({"--keys", arrows, "--updates", "400"}, full);
    // The trace goes by updates and not by time, so the speed must not show in any of its lines.
    EXPECT_EQ(Trace({"--keys", arrows, "--updates", "400"}, slow), expected);
    // The full-speed run shows that this game does earn a record, so its absence at speed 50 comes
    // from the speed alone.
    EXPECT_TRUE(fs::exists(full / "hiscore.cfg"));
    EXPECT_FALSE(fs::exists(slow / "hiscore.cfg"));
    fs::remove_all(full);
    fs::remove_all(slow);
}

TEST(ControlsRunTest, OneButtonThreadsTheTreesPastTheFirstLevelStepOnSpaceAlone) {
    const std::string keys = Fixture("controls/one_button.keys").string();
    const std::string run = Trace({"--start", "game", "--one-button", "--keys", keys, "--updates", "330"});
    const std::string last = LastLine(run);
    EXPECT_NE(last.find("\"update\":330,"), std::string::npos) << last;
    // The comma closes the number: "level":1, does not match level 10 or 12.
    EXPECT_NE(last.find("\"level\":1,"), std::string::npos) << last;
    EXPECT_NE(last.find("\"hitTimer\":0,"), std::string::npos) << last;
    // Without the mode Space steers nothing, and the same keys touch a tree.
    const std::string plain = Trace({"--start", "game", "--keys", keys, "--updates", "330"});
    EXPECT_EQ(LastLine(plain).find("\"hitTimer\":0,"), std::string::npos) << LastLine(plain);
}

// The one replay a run kept in its data directory.
replay::Replay KeptReplay(const fs::path& dir) {
    std::vector<fs::path> files;
    // Iterating over a directory that is not there would throw. This way a run that kept nothing
    // ends as a count of 0 and a plain failure below.
    if (fs::exists(dir / "replays")) {
        for (const auto& entry : fs::directory_iterator(dir / "replays")) files.push_back(entry.path());
    }
    replay::Replay kept;
    EXPECT_EQ(files.size(), 1u) << dir;
    // An EXPECT does not stop the function, and an ASSERT cannot be used in one that returns a
    // value. Without this return, files[0] would be read from an empty list.
    if (files.size() != 1) return kept;
    std::string why;
    EXPECT_TRUE(replay::Decode(ReadFile(files[0]), &kept, &why)) << why;
    std::ostringstream out, err;
    EXPECT_EQ(sim::Run({"--verify", files[0].string()}, out, err), 0) << out.str() << err.str();
    return kept;
}

TEST(ControlsRunTest, TheReplaySaysTheSpeedAndTheOneButtonMode) {
    const std::string arrows = Fixture("golden/title_then_game.keys").string();
    const fs::path slow = DataDir("slow_replay", "speed=50\n");
    Trace({"--keys", arrows, "--updates", "400"}, slow);
    // A slow game still keeps its replay, marked with its speed; what it does not get is the
    // best-run file.
    const replay::Replay slowRun = KeptReplay(slow);
    EXPECT_EQ(slowRun.speed, 50);
    EXPECT_EQ(slowRun.flags & replay::kOneButton, 0u);
    EXPECT_FALSE(fs::exists(slow / "best-run.kdreplay"));  // no record run

    const fs::path one = DataDir("one_button", "one_button=1\n");
    Trace({"--start", "game", "--keys", Fixture("controls/one_button.keys").string()}, one);
    const replay::Replay oneRun = KeptReplay(one);
    EXPECT_EQ(oneRun.speed, replay::kFullSpeed);
    EXPECT_NE(oneRun.flags & replay::kOneButton, 0u);
    EXPECT_TRUE(fs::exists(one / "best-run.kdreplay"));  // a record run all the same
    fs::remove_all(slow);
    fs::remove_all(one);
}

}  // namespace
