#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "app/scene_factory.h"
#include "audio/wave_file.h"
#include "gfx/dib.h"
#include "platform/headless/headless.h"
#include "record/high_score.h"
#include "tests/scene_support.h"
#include "title/title_scene.h"
#include "replay/format.h"
#include "replay/verify.h"
#include "runner/sim.h"

// Golden runs: each tests/golden/NAME.keys is a key script whose first line reads
// "# kippeldash-sim OPTIONS..."; the run with those options, --keys and --trace must print
// exactly tests/golden/NAME.trace. A changed trace is a changed game: review the diff.
// KD_UPDATE_GOLDEN=1 rewrites the traces instead of comparing.
namespace {

namespace fs = std::filesystem;

fs::path GoldenDir() { return fs::path(KD_SOURCE_DIR) / "tests" / "golden"; }

std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(GoldenDir())) {
        if (entry.path().extension() == ".keys") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The options on the script's first line.
std::vector<std::string> OptionsOf(const fs::path& keys) {
    std::ifstream file(keys);
    std::string line;
    std::getline(file, line);
    std::istringstream words(line);
    std::string word;
    std::vector<std::string> options;
    words >> word;
    if (word != "#") return options;
    words >> word;
    if (word != "kippeldash-sim") return options;
    while (words >> word) options.push_back(word);
    return options;
}

// Where the first difference is, so that a failure says which update changed.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string el;
    std::string al;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, el));
        const bool ha = static_cast<bool>(std::getline(a, al));
        if (!he && !ha) return "no difference";
        if (he != ha || el != al) {
            return "line " + std::to_string(line) + ":\n  expected: " + (he ? el : "(end)") +
                   "\n  actual:   " + (ha ? al : "(end)");
        }
    }
}

// Each run in this process starts as a new program would: the generator and the record as
// at start-up.
void FreshProgram() {
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, TraceMatches) {
    const fs::path keys = GoldenDir() / (GetParam() + ".keys");
    const fs::path tracePath = GoldenDir() / (GetParam() + ".trace");
    std::vector<std::string> args = OptionsOf(keys);
    ASSERT_FALSE(args.empty()) << keys << " must start with \"# kippeldash-sim OPTIONS\"";
    args.insert(args.end(), {"--keys", keys.string(), "--trace"});

    // The pacer's one sleep to its deadline, then its fallback of short sleeps and a poll:
    // the same trace either way.
    for (const bool precise : {true, false}) {
        SCOPED_TRACE(precise ? "one sleep a frame" : "short sleeps and a poll");
        platform::headless::UsePreciseSleep(precise);
        fixture::ScratchDir scratch;  // no hiscore.cfg: every golden run starts from 0
        FreshProgram();
        std::ostringstream out;
        std::ostringstream err;
        const int status = sim::Run(args, out, err);
        platform::headless::UsePreciseSleep(true);
        ASSERT_EQ(status, 0) << err.str();
        EXPECT_EQ(err.str(), "");

        const char* update = std::getenv("KD_UPDATE_GOLDEN");
        if (update != nullptr && std::string(update) == "1") {
            if (precise) std::ofstream(tracePath, std::ios::binary) << out.str();
            continue;
        }
        ASSERT_TRUE(fs::exists(tracePath)) << tracePath;
        const std::string expected = ReadFile(tracePath);
        EXPECT_TRUE(expected == out.str()) << GetParam() << ": " << FirstDifference(expected, out.str());
    }
}

// The sound only listens: with it on, at another volume or muted, the trace is the same.
TEST_P(GoldenRun, TraceIsTheSameWithSoundOnOrMuted) {
    const fs::path keys = GoldenDir() / (GetParam() + ".keys");
    const std::string expected = ReadFile(GoldenDir() / (GetParam() + ".trace"));
    for (const std::vector<std::string>& sound : {std::vector<std::string>{"--audio", "heard.wav", "--volume", "30"},
                                                   std::vector<std::string>{"--audio", "heard.wav", "--mute"}}) {
        std::vector<std::string> args = OptionsOf(keys);
        args.insert(args.end(), {"--keys", keys.string(), "--trace"});
        args.insert(args.end(), sound.begin(), sound.end());
        fixture::ScratchDir scratch;
        FreshProgram();
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(sim::Run(args, out, err), 0) << err.str();
        EXPECT_TRUE(expected == out.str()) << GetParam() << " " << sound.back() << ": "
                                           << FirstDifference(expected, out.str());
    }
}

// What a player hears in each golden run: its events as stored beside the trace
// (NAME.sounds, from --sounds), and the hash of the --audio samples in audio.hashes. The
// renderer (tools/sound_render) plays the stored events again and must give the same hashes
// on every target. KD_UPDATE_GOLDEN=1 rewrites both.
TEST_P(GoldenRun, EventsAndSoundAsStored) {
    const fs::path keys = GoldenDir() / (GetParam() + ".keys");
    const fs::path eventsPath = GoldenDir() / (GetParam() + ".sounds");
    std::vector<std::string> args = OptionsOf(keys);
    args.insert(args.end(), {"--keys", keys.string(), "--sounds", "--audio", "heard.wav"});
    fixture::ScratchDir scratch;
    FreshProgram();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(sim::Run(args, out, err), 0) << err.str();
    const std::string wav = ReadFile("heard.wav");
    ASSERT_GE(wav.size(), 44u);
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) |
                                          (static_cast<uint8_t>(wav[45 + 2 * i]) << 8));
    }
    const std::string line = GetParam() + " " + std::to_string(samples.size() / 2) + " " + audio::SampleHash(samples);

    const fs::path hashesPath = GoldenDir() / "audio.hashes";
    std::map<std::string, std::string> hashes;
    std::istringstream stored(ReadFile(hashesPath));
    for (std::string l; std::getline(stored, l);) hashes[l.substr(0, l.find(' '))] = l;
    const char* update = std::getenv("KD_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(eventsPath, std::ios::binary) << out.str();
        hashes[GetParam()] = line;
        std::ofstream file(hashesPath, std::ios::binary);
        for (const auto& entry : hashes) file << entry.second << "\n";
        return;
    }
    EXPECT_TRUE(ReadFile(eventsPath) == out.str()) << GetParam() << ": "
                                                    << FirstDifference(ReadFile(eventsPath), out.str());
    EXPECT_EQ(hashes[GetParam()], line);
    // The stored events played again give the same samples.
    std::vector<int16_t> replayed;
    std::string why;
    ASSERT_TRUE(audio::RenderEvents(out.str(), static_cast<int64_t>(samples.size() / 2), &replayed, &why)) << why;
    EXPECT_TRUE(replayed == samples) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRun, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

// The runner's own contract: options, errors, screenshots and the high-score file.
namespace {

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

RunResult RunSim(const std::vector<std::string>& args) {
    FreshProgram();
    std::ostringstream out;
    std::ostringstream err;
    const int status = sim::Run(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(SimOptions, BadArgumentsRunNothingAndExitWithTwo) {
    fixture::ScratchDir scratch;
    std::ofstream("bad_key.keys") << "# comment\n\n5 UP\n7 JUMP\n";
    std::ofstream("backwards.keys") << "5 UP\n5 DOWN\n";
    std::ofstream("bad_number.keys") << "UP 5\n";
    std::ofstream("raw_bytes.keys", std::ios::binary) << std::string("1 UP\n2 U\xffP\0\\\n", 13);
    std::ofstream("long_line.keys") << "1 UP\n# fine\n" << std::string(5000, 'A') << "\n";
    fs::create_directory("a_directory");
    ASSERT_EQ(std::system("mkfifo a.fifo"), 0);  // no writer or reader ever comes
    struct Case {
        std::vector<std::string> args;
        const char* named;  // what the message must name
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--trace", "--start"}, "--start"},
        {{"--start", "menu"}, "--start"},
        {{"--updates", "-1"}, "--updates"},
        {{"--updates", "12x"}, "--updates"},
        {{"--updates", "0"}, "--updates: '0'"},  // would never stop
        {{"--shot", "0:a.png"}, "--shot"},
        {{"--shot", "5"}, "--shot"},
        {{"--shot", "5:"}, "--shot"},
        {{"--games", "0"}, "--games"},
        {{"--stall", "5"}, "--stall"},
        {{"--stall", "5:later"}, "--stall"},
        {{"--stall", "9:10", "--stall", "9:10"}, "--stall"},
        {{"--start-clock", "4294967296"}, "--start-clock"},
        {{"--keys", "missing.keys"}, "missing.keys"},
        {{"--keys", "bad_key.keys"}, "bad_key.keys:4"},
        {{"--keys", "backwards.keys"}, "backwards.keys:2"},
        {{"--keys", "bad_number.keys"}, "bad_number.keys:1"},
        {{"--keys", "raw_bytes.keys"}, "raw_bytes.keys:2: unknown key 'U\\xffP\\x00\\\\'"},
        {{"--keys", "long_line.keys"}, "long_line.keys:3: longer than 4096 bytes"},
        {{"--keys", "/dev/zero"}, "/dev/zero:1: longer than 4096 bytes"},  // no line end, ever
        {{"--start", std::string("ti\ntle\x7f", 7)}, "--start: 'ti\\x0atle\\x7f'"},
        {{"--keys", std::string("no\x01such")}, "cannot open 'no\\x01such'"},
        {{"--keys", "a_directory"}, "--keys: 'a_directory' is a directory"},
        {{"--keys", "a.fifo"}, "--keys: 'a.fifo' is a FIFO"},
        {{"--shot", "5:a.fifo"}, "--shot: 'a.fifo' is a FIFO"},
        {{"--shot", "5:a_directory"}, "--shot: 'a_directory' is a directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--trace", "--shot", "1:never.png"});
        const RunResult run = RunSim(args);
        EXPECT_EQ(run.status, 2) << c.named;
        EXPECT_EQ(run.out, "") << c.named;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end() - 1, [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            << run.err;
        EXPECT_FALSE(fs::exists("never.png")) << c.named;
    }
}

TEST(SimOptions, KeyScriptHoldsExactlyItsKeysFromItsUpdateOn) {
    fixture::ScratchDir scratch;
    // The last line is as long as a line may be.
    std::ofstream("steer.keys") << "# up, then nothing, then down\n2 UP\n4\r\n"
                                << ("5   DOWN" + std::string(4096 - 8, ' ')) << "\n";
    const RunResult run = RunSim({"--start", "game", "--keys", "steer.keys", "--updates", "6", "--trace"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int> heroY;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("\"heroY\":");
        ASSERT_NE(at, std::string::npos);
        heroY.push_back(std::stoi(line.substr(at + 8)));
    }
    EXPECT_EQ(heroY, (std::vector<int>{130, 120, 110, 110, 120, 130}));
}

// The pixels of a PNG written with stored deflate blocks, as 0x00RRGGBB.
std::vector<uint32_t> StoredPngPixels(const std::string& png, int32_t* width, int32_t* height) {
    auto be32 = [&png](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 | static_cast<uint8_t>(png[at + 3]);
    };
    std::string zlib;
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = be32(at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            *width = static_cast<int32_t>(be32(at + 8));
            *height = static_cast<int32_t>(be32(at + 12));
        }
        if (type == "IDAT") zlib += png.substr(at + 8, length);
        at += 12 + length;
    }
    std::string raw;
    for (size_t at = 2; at + 5 <= zlib.size();) {
        const bool last = zlib[at] & 1;
        const size_t length = static_cast<uint8_t>(zlib[at + 1]) | static_cast<uint8_t>(zlib[at + 2]) << 8;
        raw += zlib.substr(at + 5, length);
        at += 5 + length;
        if (last) break;
    }
    std::vector<uint32_t> pixels;
    const size_t stride = 1 + 3 * static_cast<size_t>(*width);
    for (int32_t y = 0; y < *height && (y + 1) * stride <= raw.size(); ++y) {
        for (int32_t x = 0; x < *width; ++x) {
            const size_t p = y * stride + 1 + 3 * static_cast<size_t>(x);
            pixels.push_back(static_cast<uint32_t>(static_cast<uint8_t>(raw[p])) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(raw[p + 1])) << 8 |
                             static_cast<uint8_t>(raw[p + 2]));
        }
    }
    return pixels;
}

TEST(SimOptions, ShotsWriteTheBackBufferAfterTheirUpdatesDraw) {
    fixture::ScratchDir scratch;
    const RunResult run = RunSim({"--updates", "3", "--shot", "2:title.png", "--shot", "3:title.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The BMP holds the frame drawn after update 3, the PNG update 2's: the same as a title
    // scene drawn by hand after three updates.
    fixture::UseGamePictures();
    std::vector<uint32_t> frame3;
    {
        app::RunServices services;
        gfx::Bitmap surface(480, 360);
        title::TitleScene title(services.Get(surface));
        const scene::KeySnapshot noKeys;
        for (int i = 0; i < 3; ++i) title.Update(noKeys);
        title.Draw();
        frame3 = surface.pixels;
    }

    const std::string bmp = ReadFile("title.bmp");
    gfx::Bitmap fromBmp;
    ASSERT_TRUE(gfx::DecodeBmpFile(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), &fromBmp));
    EXPECT_EQ(fromBmp.width, 480);
    EXPECT_EQ(fromBmp.height, 360);
    EXPECT_TRUE(fromBmp.pixels == frame3);
    EXPECT_EQ(bmp.size(), 14u + 40u + 480u * 360u * 3u);

    const std::string png = ReadFile("title.png");
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint32_t> fromPng = StoredPngPixels(png, &width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 360);
    ASSERT_EQ(fromPng.size(), 480u * 360u);
    // Update 2 and 3 differ only where the logo slid; the rest of the frame is the same.
    EXPECT_EQ(fromPng[static_cast<size_t>(300) * 480 + 5], frame3[static_cast<size_t>(300) * 480 + 5]);

    const RunResult unwritable = RunSim({"--updates", "1", "--shot", "1:no/such/dir/x.png"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("no/such/dir/x.png"), std::string::npos);

    // The worked run ends at update 126: a shot after it is never taken, and says so.
    const RunResult tooLate = RunSim({"--start", "game", "--shot", "127:late.png"});
    EXPECT_EQ(tooLate.status, 1);
    EXPECT_NE(tooLate.err.find("ended at update 126"), std::string::npos) << tooLate.err;
    EXPECT_FALSE(fs::exists("late.png"));
}

TEST(SimOptions, KeepsTheHighScoreInTheCurrentDirectory) {
    fixture::ScratchDir scratch;
    // The worked run ends with a score of 9, a record over no file at all.
    ASSERT_EQ(RunSim({"--start", "game"}).status, 0);
    EXPECT_EQ(ReadFile(store::kHighScoreFile), std::string("\x09\x00\x00\x00", 4));
    // A run that starts in a game still knows the record and does not lower it.
    std::ofstream(store::kHighScoreFile, std::ios::binary) << std::string("\x64\x00\x00\x00", 4);
    ASSERT_EQ(RunSim({"--start", "game"}).status, 0);
    EXPECT_EQ(ReadFile(store::kHighScoreFile), std::string("\x64\x00\x00\x00", 4));
}

// The shipped loop's own behaviour through the runner: several games in one run, the
// catch-up after a stall, and a clock that wraps.
TEST(SimOptions, GamesGoOnThroughTheTitle) {
    fixture::ScratchDir scratch;
    std::ofstream("space.keys") << "1 SPACE\n";  // every title starts a game at once
    const RunResult run = RunSim({"--games", "3", "--keys", "space.keys", "--trace"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> scenes;  // the scene of each run of updates, in order
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string scene = line.find("\"scene\":\"game\"") != std::string::npos ? "game" : "title";
        if (scenes.empty() || scenes.back() != scene) scenes.push_back(scene);
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"title", "game", "title", "game", "title", "game"}));
}

TEST(SimOptions, StalledFramesCatchUpWithoutDrawing) {
    fixture::ScratchDir scratch;
    // 100 ms before update 20's frame: the next frame runs updates 21-24 and draws 24 only.
    struct Case {
        int shot;
        int status;
    };
    for (const Case c : {Case{20, 0}, Case{21, 1}, Case{23, 1}, Case{24, 0}}) {
        const std::string shot = std::to_string(c.shot) + ":f.bmp";
        const RunResult run = RunSim({"--start", "game", "--updates", "30", "--stall", "20:100", "--shot", shot});
        EXPECT_EQ(run.status, c.status) << c.shot << ": " << run.err;
        if (c.status != 0) {
            EXPECT_NE(run.err.find("catch-up"), std::string::npos) << run.err;
        }
    }
}

TEST(SimOptions, AClockThatWrapsChangesNothing) {
    fixture::ScratchDir scratch;
    // 296 ms before the wrap: it comes in the ninth frame of the worked run.
    const RunResult run = RunSim({"--start", "game", "--start-clock", "4294967000", "--trace"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == ReadFile(GoldenDir() / "worked_run.trace"))
        << FirstDifference(ReadFile(GoldenDir() / "worked_run.trace"), run.out);
}

}  // namespace

// Replays of the golden runs: each game of each run, played on to its end, is kept as
// tests/golden/NAME.N.kdreplay. Every stored replay must verify on today's rules (an old
// file that stops verifying is a changed game or a broken reader), and today's runs must
// still write the same replays. KD_UPDATE_GOLDEN=1 rewrites them.
namespace {

// The run's options without its update limit, so that every game it starts ends.
std::vector<std::string> WholeGames(std::vector<std::string> args) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--updates") args.erase(args.begin() + i, args.begin() + i + 2);
    }
    return args;
}

std::vector<fs::path> StoredReplays(const std::string& name) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(GoldenDir())) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(name + ".", 0) == 0 && entry.path().extension() == ".kdreplay") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

replay::Replay Decoded(const std::string& bytes) {
    replay::Replay replay;
    std::string why;
    EXPECT_TRUE(replay::Decode(bytes, &replay, &why)) << why;
    replay.gameVersion.clear();  // the build that wrote it is no part of the game
    return replay;
}

class GoldenReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenReplay, StoredReplaysVerifyAndTodaysRunsWriteThem) {
    const fs::path keys = GoldenDir() / (GetParam() + ".keys");
    std::vector<std::string> args = WholeGames(OptionsOf(keys));
    fixture::ScratchDir scratch;
    args.insert(args.end(), {"--keys", keys.string(), "--data-dir", "kept"});
    const RunResult run = RunSim(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "kept" / "replays")) {
        written.push_back(ReadFile(entry.path()));
    }
    std::sort(written.begin(), written.end());
    ASSERT_FALSE(written.empty());

    const char* update = std::getenv("KD_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        for (const fs::path& old : StoredReplays(GetParam())) fs::remove(old);
        for (size_t i = 0; i < written.size(); ++i) {
            std::ofstream(GoldenDir() / (GetParam() + "." + std::to_string(i + 1) + ".kdreplay"), std::ios::binary)
                << written[i];
        }
        return;
    }
    const std::vector<fs::path> stored = StoredReplays(GetParam());
    ASSERT_EQ(stored.size(), written.size()) << GetParam();
    for (size_t i = 0; i < stored.size(); ++i) {
        const std::string bytes = ReadFile(stored[i]);
        const replay::Verification v = replay::Verify(bytes);
        EXPECT_EQ(v.verdict, replay::Verdict::Verified) << stored[i] << ": " << v.reason;
        EXPECT_EQ(v.score, Decoded(bytes).score) << stored[i];
        EXPECT_TRUE(Decoded(bytes) == Decoded(written[i])) << stored[i] << " is no longer what the run writes";
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenReplay, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Playing a game's replay is playing the game: the runner's trace of the replay is the
// golden trace of the run that made it.
TEST(GoldenReplay, TheRunnerPlaysAReplayAsTheGameWasPlayed) {
    for (const char* name : {"worked_run", "stalls"}) {
        const std::vector<fs::path> stored = StoredReplays(name);
        ASSERT_EQ(stored.size(), 1u) << name;
        fixture::ScratchDir scratch;
        const RunResult run = RunSim({"--replay", stored[0].string(), "--trace"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string expected = ReadFile(GoldenDir() / (std::string(name) + ".trace"));
        EXPECT_TRUE(expected == run.out) << name << ": " << FirstDifference(expected, run.out);
    }
}

}  // namespace
