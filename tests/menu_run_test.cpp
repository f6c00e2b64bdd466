// The menu through the runner, driven by key scripts as a player drives it: Esc on the
// title, the options, a key bound, the settings saved as settings.cfg holds them, a game played
// with the new key; keys the game keeps refused on the spot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "tests/data_dir.h"
#include "runner/sim.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const char* name) { return (fs::path(KD_SOURCE_DIR) / "tests" / "menu" / name).string(); }

using fixture::DataDir;
using fixture::ReadFile;

std::string RunSim(std::vector<std::string> args, const fs::path& dir) {
    args.insert(args.end(), {"--trace", "--data-dir", dir.string()});
    std::ostringstream out, err;
    EXPECT_EQ(sim::Run(args, out, err), 0) << err.str();
    return out.str();
}

// The trace lines of one scene, from update `from` on.
std::vector<std::string> Lines(const std::string& trace, const std::string& scene, int from = 0) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const int update = std::atoi(line.c_str() + line.find(':') + 1);
        if (update >= from && line.find("\"scene\":\"" + scene + "\"") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

bool Says(const std::string& trace, const std::string& what) { return trace.find(what) != std::string::npos; }

TEST(MenuRunTest, UpBoundToWInTheOptionsIsSavedAndSteersTheGameAsUpDoes) {
    const fs::path menu = DataDir("rebind", "");
    const fs::path plain = DataDir("plain", "");
    const fs::path shots[] = {menu / "200.bmp", menu / "260.bmp", plain / "200.bmp", plain / "260.bmp"};
    const std::string bound = RunSim({"--keys", Fixture("rebind_up_to_w.keys"), "--updates", "300", "--shot",
                                   "200:" + shots[0].string(), "--shot", "260:" + shots[1].string()},
                                  menu);
    const std::string steered = RunSim({"--keys", Fixture("steered_with_up.keys"), "--updates", "300", "--shot",
                                     "200:" + shots[2].string(), "--shot", "260:" + shots[3].string()},
                                    plain);
    EXPECT_TRUE(Says(bound, "\"line\":\"Practice keys: off\""));
    EXPECT_TRUE(Says(bound, "\"line\":\"Up: W\""));
    // Saved as the file holds it: the writer's own text, read back the same.
    const std::string saved = ReadFile(menu / "settings.cfg");
    EXPECT_NE(saved.find("\nup=W\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\npractice_keys=0\n"), std::string::npos) << saved;
    std::string warnings;
    EXPECT_EQ(app::FormatSettings(app::ParseSettings(saved, &warnings)), saved);
    EXPECT_EQ(warnings, "");
    // The game: the same updates, the same frames, W held where Up was.
    const std::vector<std::string> game = Lines(bound, "game");
    ASSERT_GT(game.size(), 100u);
    EXPECT_EQ(game, Lines(steered, "game"));
    EXPECT_EQ(ReadFile(shots[0]), ReadFile(shots[2]));
    EXPECT_EQ(ReadFile(shots[1]), ReadFile(shots[3]));
    EXPECT_FALSE(fs::exists(plain / "settings.cfg")) << "a run that never opens the menu saves nothing";
    fs::remove_all(menu);
    fs::remove_all(plain);
}

TEST(MenuRunTest, KeysTheGameKeepsAreRefusedOnTheSpotAndTheFileStaysAsItWas) {
    // A file edited by hand shows in the menu as it is.
    const std::string handEdited = "volume=70\nup=Up\n";
    const fs::path dir = DataDir("refuse", handEdited);
    const std::string trace = RunSim({"--keys", Fixture("refuse_m_and_p.keys"), "--updates", "100"}, dir);
    EXPECT_TRUE(Says(trace, "\"line\":\"Volume: 70\""));
    EXPECT_TRUE(Says(trace, "\"line\":\"Up: Up\""));
    EXPECT_TRUE(Says(trace, "\"message\":\"M is the game's own: press another\""));
    EXPECT_TRUE(Says(trace, "\"message\":\"P is the game's own: press another\""));
    EXPECT_FALSE(Says(trace, "\"line\":\"Up: M\""));
    EXPECT_FALSE(Says(trace, "\"line\":\"Up: P\""));
    EXPECT_EQ(ReadFile(dir / "settings.cfg"), handEdited);
    fs::remove_all(dir);
}

TEST(MenuRunTest, EscapeOnTheMenuGivesBackTheTitleAsItWas) {
    // The menu opens at update 30 and closes at 90: the title stands still behind it, so its
    // update 91 is the update 30 of a title left alone.
    const fs::path dir = DataDir("back", "");
    const fs::path alone = DataDir("alone", "");
    const std::string trace = RunSim({"--keys", Fixture("refuse_m_and_p.keys"), "--updates", "91", "--shot",
                                   "40:" + (dir / "menu.bmp").string(), "--shot", "91:" + (dir / "back.bmp").string()},
                                  dir);
    const std::string still = RunSim({"--updates", "30", "--shot", "30:" + (alone / "30.bmp").string()}, alone);
    const std::vector<std::string> title = Lines(trace, "title", 91);
    ASSERT_EQ(title.size(), 1u);
    const std::vector<std::string> stillTitle = Lines(still, "title", 30);
    ASSERT_EQ(stillTitle.size(), 1u);
    EXPECT_EQ(title[0].substr(title[0].find(",\"scene\"")), stillTitle[0].substr(stillTitle[0].find(",\"scene\"")));
    EXPECT_EQ(ReadFile(dir / "back.bmp"), ReadFile(alone / "30.bmp"));
    EXPECT_NE(ReadFile(dir / "menu.bmp"), ReadFile(alone / "30.bmp"));
    fs::remove_all(dir);
    fs::remove_all(alone);
}

}  // namespace
