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
#include "replay/format.h"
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
    EXPECT_TRUE(Says(trace, "\"message\":\"M is for mute: press another\""));
    EXPECT_TRUE(Says(trace, "\"message\":\"P is for pause: press another\""));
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

// Each screen of the menu, driven by a key script, has its golden frame: the CRC-32 of the
// picture the runner shoots, in tests/menu/screens.golden (KD_UPDATE_GOLDEN=1 rewrites it;
// look at the pictures first: tools/screenshots.sh draws the same screens into docs/).
TEST(MenuRunTest, EachScreenHasItsGoldenFrame) {
    auto key = [](int update, const char* name) {
        return std::to_string(update) + " " + name + "\n" + std::to_string(update + 1) + "\n";
    };
    const std::string open = key(30, "ESCAPE");
    struct Screen {
        const char* name;
        std::string keys;
        int update;
    };
    const Screen screens[] = {
        {"top", open, 34},
        {"runs", open + key(32, "DOWN") + key(34, "ENTER") + key(36, "DOWN"), 40},
        {"best", open + key(32, "DOWN") + key(34, "ENTER") + key(36, "RIGHT"), 40},
        {"options", open + key(32, "DOWN") + key(34, "DOWN") + key(36, "ENTER"), 40},
        {"keys", open + key(32, "UP") + key(34, "UP") + key(36, "ENTER"), 40},
        {"watching", open + key(32, "DOWN") + key(34, "ENTER") + key(36, "DOWN") + key(38, "ENTER"), 60},
    };
    const fs::path dir = DataDir("screens", "");
    // The kept runs under names of a fixed date: the shelf names them by the clock.
    fs::create_directories(dir / "replays");
    const std::pair<const char*, const char*> kept[] = {
        {"title_then_game.1", "20261218-192251-score-00000003-record"},
        {"practice.1", "20261219-081502-score-00000069"},
        {"level_up.1", "20261219-082230-score-00000090-record"}};
    for (const auto& [golden, name] : kept) {
        fs::copy_file(fs::path(KD_SOURCE_DIR) / "tests" / "golden" / (std::string(golden) + ".kdreplay"),
                      dir / "replays" / (std::string(name) + ".kdreplay"));
    }
    std::string sums;
    for (const Screen& screen : screens) {
        const fs::path keys = dir / (std::string(screen.name) + ".keys");
        std::ofstream(keys) << screen.keys;
        const fs::path shot = dir / (std::string(screen.name) + ".bmp");
        RunSim({"--keys", keys.string(), "--updates", std::to_string(screen.update), "--shot",
                std::to_string(screen.update) + ":" + shot.string()},
               dir);
        const std::string bytes = ReadFile(shot);
        char line[64];
        std::snprintf(line, sizeof line, "%s %08x\n", screen.name,
                      static_cast<unsigned>(replay::Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        sums += line;
    }
    const fs::path golden = fs::path(KD_SOURCE_DIR) / "tests" / "menu" / "screens.golden";
    if (std::getenv("KD_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << sums;
    } else {
        EXPECT_EQ(sums, ReadFile(golden));
    }
    fs::remove_all(dir);
}

}  // namespace
