// The daily run and ghosts through the runner, as a player meets them: every player of a day
// meets the same trees, a daily game keeps its day's best and never the record, and a ghost
// flies exactly as its file's own run did.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay/daily.h"
#include "replay/format.h"
#include "replay/verify.h"
#include "runner/sim.h"
#include "tests/data_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::DataDir;
using fixture::ReadFile;

fs::path Keys(const fs::path& dir, const std::string& name, const std::string& script) {
    const fs::path path = dir / name;
    // The unnamed stream is closed at the end of this statement, so the script is fully on disk
    // before a run opens it.
    std::ofstream(path) << script;
    return path;
}

std::vector<std::string> Lines(const std::string& text, const std::string& scene) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The scene's closing quote is part of the search, so the name must match whole. A trace
        // with a ghost holds lines of both scenes, and this tells them apart.
        if (line.find("\"scene\":\"" + scene + "\"") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

std::string RunSim(std::vector<std::string> args) {
    std::ostringstream out, err;
    EXPECT_EQ(sim::Run(args, out, err), 0) << err.str();
    return out.str();
}

// What an update's line says of the trees.
std::string Trees(const std::string& line) { return line.substr(line.find("\"obstacles\"")); }

TEST(DailyRun, TwoPlayersOfADayMeetTheSameTreesAndNoRecordIsKept) {
    const fs::path dir = DataDir("daily", "");
    // Each player has a data directory of their own. In a shared one the first game's best would
    // fly as a ghost in the second, and the files checked at the end could come from either game.
    // The scripts live in a third directory, away from what the runs write.
    const fs::path first = DataDir("daily_a", "");
    const fs::path second = DataDir("daily_b", "");
    const std::string a = RunSim({"--start", "game", "--daily", "2027-01-05", "--trace", "--data-dir", first.string(),
                               "--keys", Keys(dir, "a", "1 UP\n40 DOWN\n80\n").string()});
    const std::string b = RunSim({"--start", "game", "--daily", "2027-01-05", "--trace", "--data-dir", second.string(),
                               "--keys", Keys(dir, "b", "1 DOWN\n30 UP\n70\n").string()});
    const std::vector<std::string> la = Lines(a, "game"), lb = Lines(b, "game");
    // Stops the test on a short game, as la[30] is read further down.
    ASSERT_GT(la.size(), 50u);
    // Update by update for as long as both games go on (a game's last update, which asks for
    // the title, is its own).
    const size_t both = std::min(la.size(), lb.size()) - 1;
    EXPECT_GT(both, 100u);
    for (size_t i = 0; i < both; ++i) EXPECT_EQ(Trees(la[i]), Trees(lb[i])) << "update " << i + 1;
    EXPECT_NE(a, b) << "the keys differ, so the games do";
    // Another day is another course.
    const std::string other = RunSim({"--start", "game", "--daily", "2027-01-06", "--trace", "--keys",
                                   Keys(dir, "a2", "1 UP\n40 DOWN\n80\n").string()});
    // The keys are those of the first player, so the day is the only thing that differs between
    // the two games.
    EXPECT_NE(Trees(Lines(other, "game")[30]), Trees(la[30]));

    EXPECT_FALSE(fs::exists(first / "hiscore.cfg")) << "a daily game keeps no record";
    const fs::path best = first / "replays" / "daily" / "2027-01-05.kdreplay";
    ASSERT_TRUE(fs::exists(best));
    // The kept file has to stand by itself: its day is read back out of it and must give the date
    // the game was started with.
    const replay::Verification v = replay::Verify(ReadFile(best));
    EXPECT_EQ(v.verdict, replay::Verdict::Verified) << v.reason;
    EXPECT_TRUE(v.daily);
    EXPECT_EQ(replay::FormatDate(replay::DateOfDay(v.day)), "2027-01-05");
    for (const fs::path& p : {dir, first, second}) fs::remove_all(p);
}

TEST(Ghost, FliesWhereItsFilesRunFlewAndLeavesTheLiveGameAlone) {
    const fs::path dir = DataDir("ghost", "");
    // Holds only what the first game keeps, so the search below finds that game's file and no
    // other.
    const fs::path keep = DataDir("ghost_keep", "");
    // A run to race: kept by a first game.
    RunSim({"--start", "game", "--data-dir", keep.string(), "--keys", Keys(dir, "run", "1 UP\n20 DOWN\n45 UP\n60\n").string()});
    fs::path file;
    for (const auto& entry : fs::directory_iterator(keep / "replays")) {
        if (entry.path().extension() == ".kdreplay") file = entry.path();
    }
    ASSERT_FALSE(file.empty());
    // Three traces are compared: the file played back by itself, the live keys alone, and the live
    // keys with the ghost beside them.
    const std::string own = RunSim({"--replay", file.string(), "--trace"});
    const fs::path live = Keys(dir, "live", "1 DOWN\n35 UP\n90\n");
    const std::string alone = RunSim({"--start", "game", "--keys", live.string(), "--trace"});
    const std::string raced = RunSim({"--start", "game", "--keys", live.string(), "--trace", "--ghost", file.string()});

    // The ghost's lines are the file's own run, update for update.
    std::vector<std::string> ghost = Lines(raced, "ghost");
    std::vector<std::string> played = Lines(own, "game");
    ASSERT_FALSE(ghost.empty());
    // The two need not be equally long, as the race and the file's run can end at different
    // updates; only the part they share is compared.
    const size_t n = std::min(ghost.size(), played.size());
    for (size_t i = 0; i < n; ++i) {
        std::string g = ghost[i];
        // Seven characters, the word with both its quotes, are swapped for the other scene's name.
        // The rest of the line, update number included, must then match as it stands.
        g.replace(g.find("\"ghost\""), 7, "\"game\"");
        EXPECT_EQ(g, played[i]) << "update " << i + 1;
    }
    // And the live game is the game alone, byte for byte.
    EXPECT_EQ(Lines(raced, "game"), Lines(alone, "game"));
    for (const fs::path& p : {dir, keep}) fs::remove_all(p);
}

TEST(DailyRun, TheDaysBestFliesBesideTheNextGameUnlessTheSettingsSayNone) {
    const fs::path dir = DataDir("daily_ghost", "");
    // All three runs share this directory, and their order matters: the first finds no best and
    // leaves one, the second flies it, and the third finds it still there but switched off.
    const fs::path data = DataDir("daily_ghost_data", "");
    const std::string keys = Keys(dir, "k", "1 UP\n40 DOWN\n80\n").string();
    const std::vector<std::string> daily = {"--start", "game", "--daily", "2027-01-05", "--trace", "--keys", keys,
                                            "--data-dir", data.string()};
    EXPECT_TRUE(Lines(RunSim(daily), "ghost").empty()) << "no day's best yet";
    EXPECT_FALSE(Lines(RunSim(daily), "ghost").empty()) << "the day's best beside the second game";
    // Written only now, since it would also have kept the ghost out of the second run. The unnamed
    // stream closes at once, so the next run reads the whole line.
    std::ofstream(data / "settings.cfg") << "ghost=off\n";
    EXPECT_TRUE(Lines(RunSim(daily), "ghost").empty()) << "ghost=off";
    for (const fs::path& p : {dir, data}) fs::remove_all(p);
}

TEST(Ghost, RaceYourBestFliesTheRecordRunsCourseBesideItAndKeepsNothing) {
    const fs::path dir = DataDir("race", "");
    const fs::path data = DataDir("race_data", "");
    // A record run first: its file is best-run.kdreplay.
    RunSim({"--start", "game", "--data-dir", data.string(), "--keys", Keys(dir, "run", "1 UP\n20 DOWN\n45 UP\n60\n").string()});
    const fs::path best = data / "best-run.kdreplay";
    ASSERT_TRUE(fs::exists(best));
    // Read before the race, so that a record changed by the race shows up in the comparison below.
    const std::string record = ReadFile(data / "hiscore.cfg");
    // Also taken before the race, so these lines are sure to be the first game's.
    const std::vector<std::string> own = Lines(RunSim({"--replay", best.string(), "--trace"}), "game");
    // The menu's Race your best: Esc on the title, four lines down, Enter; then other keys.
    const std::string keys = "30 ESCAPE\n31\n32 DOWN\n33\n34 DOWN\n35\n36 DOWN\n37\n38 DOWN\n39\n40 ENTER\n41\n"
                             "60 DOWN\n75\n";
    // There is no --start game here, because the race has to be chosen from the title's menu. The
    // bare numbers in the script let go of the key between presses, so the four DOWNs count as
    // four steps and not as one long hold.
    const std::string raced =
        RunSim({"--data-dir", data.string(), "--keys", Keys(dir, "race", keys).string(), "--trace", "--updates", "400"});
    const std::vector<std::string> game = Lines(raced, "game");
    const std::vector<std::string> ghost = Lines(raced, "ghost");
    ASSERT_GT(game.size(), 20u);
    ASSERT_FALSE(ghost.empty()) << "the record run flies beside the race";
    // The last update of the shorter game is left out, as a game's closing update is its own.
    const size_t both = std::min(game.size(), own.size()) - 1;
    // Other keys, same trees: the race takes its course from the record run and does not draw a
    // new one.
    for (size_t i = 0; i < both; ++i) EXPECT_EQ(Trees(game[i]), Trees(own[i])) << "update " << i + 1;
    EXPECT_EQ(ReadFile(data / "hiscore.cfg"), record) << "a race keeps no record";
    size_t kept = 0;
    // Each regular file adds 1 and a directory adds 0. The best-run file lies one level up and is
    // not counted.
    for (const auto& entry : fs::directory_iterator(data / "replays")) kept += entry.is_regular_file();
    EXPECT_EQ(kept, 1u) << "a race keeps no file to post: only the first game is on the shelf";
    for (const fs::path& p : {dir, data}) fs::remove_all(p);
}

TEST(DailyRun, ADayThatIsNoDayIsRefused) {
    // Three ways to fail: the right form but a day February does not have, no date at all, and a
    // real day without its leading zeros.
    for (const char* bad : {"2027-02-30", "tomorrow", "2027-1-5"}) {
        std::ostringstream out, err;
        // The run ends with 2 and a message; the day is not replaced by some other one.
        EXPECT_EQ(sim::Run({"--daily", bad}, out, err), 2) << bad;
        EXPECT_NE(err.str().find("is not a day as YYYY-MM-DD"), std::string::npos) << err.str();
    }
}

}  // namespace
