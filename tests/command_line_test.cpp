/*
 * Feeds argument lists to the parser alone, to the code that applies options to settings, and to
 * the whole start-up, and checks the answer, the messages and what is left in settings.cfg.
 * Start-up goes through Read, which resets the shared fake platform first, so each call stands for
 * a new launch of the program. Launches share nothing but the directory given by --data-dir, and
 * two calls with the same one show what is carried from one run to the next. Tests that write
 * there empty the directory before each case. The last test compares the help and settings texts
 * with the written documents.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/version.h"
#include "tests/data_dir.h"
#include "fake_platform.h"
#include "platform/display.h"
#include "record/high_score.h"

namespace {

TEST(CommandLineTest, ParsesEachOptionAndRejectsWhatItDoesNotKnow) {
    // Where an error is given, the columns after it are not looked at. Those rows must fail to
    // parse, with exactly that text.
    struct Case {
        std::vector<std::string> args;
        const char* error;  // null: parses
        bool help, version;
        const char* dataDir;
    };
    const Case cases[] = {
        {{}, nullptr, false, false, ""},
        {{"--help"}, nullptr, true, false, ""},
        {{"--version"}, nullptr, false, true, ""},
        {{"--data-dir", "saves"}, nullptr, false, false, "saves"},
        {{"--data-dir=/a b/c"}, nullptr, false, false, "/a b/c"},
        {{"--data-dir", "x", "--data-dir", "y", "--help"}, nullptr, true, false, "y"},  // the last one counts
        {{"--data-dir", "--help"}, nullptr, false, false, "--help"},  // a value may look like an option
        {{"--bogus"}, "unknown option '--bogus' (try --help)", false, false, ""},
        {{"-h"}, "unknown option '-h' (try --help)", false, false, ""},
        {{"level9"}, "unexpected argument 'level9' (try --help)", false, false, ""},
        // A replay alone is watched (the file manager's double click); only one.
        {{"runs/Best Run.KDREPLAY"}, nullptr, false, false, ""},
        {{"a.kdreplay", "b.kdreplay"}, "unexpected argument 'b.kdreplay' (try --help)", false, false, ""},
        {{"--replay", "a.kdreplay", "b.kdreplay"}, "unexpected argument 'b.kdreplay' (try --help)", false, false, ""},
        {{".kdreplay"}, "unexpected argument '.kdreplay' (try --help)", false, false, ""},
        {{"--data-dir"}, "--data-dir needs a value", false, false, ""},
        {{"--data-dir="}, "--data-dir: the directory name is empty", false, false, ""},
        {{"--data-dir", ""}, "--data-dir: the directory name is empty", false, false, ""},
        {{"--help=yes"}, "--help takes no value", false, false, ""},
    };
    for (const Case& c : cases) {
        app::CommandLine line;
        std::string error;
        const std::string shown = ::testing::PrintToString(c.args);
        // An assertion rather than an expectation, as the fields of line say nothing useful once
        // the outcome is not the one the row asks for.
        ASSERT_EQ(app::ParseCommandLine(c.args, &line, &error), c.error == nullptr) << shown << ": " << error;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error) << shown;
            continue;
        }
        EXPECT_EQ(line.help, c.help) << shown;
        EXPECT_EQ(line.version, c.version) << shown;
        EXPECT_EQ(line.dataDir, c.dataDir) << shown;
    }
}

TEST(CommandLineTest, AReplayFileAloneIsWatched) {
    // The path is kept as typed: the ending is recognised in capitals and not rewritten, and a
    // flag before it does not take it as its value.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"runs/Best Run.KDREPLAY"},
                                                  std::vector<std::string>{"--mute", "runs/Best Run.KDREPLAY"}}) {
        app::CommandLine line;
        std::string error;
        ASSERT_TRUE(app::ParseCommandLine(args, &line, &error)) << error;
        EXPECT_EQ(line.replay, "runs/Best Run.KDREPLAY");
    }
}

TEST(CommandLineTest, RecordGoesToTheFirstPlaceThatApplies) {
    struct Case {
        const char* dataDir;
        bool currentHoldsRecord;
        const char* userDataDir;
        const char* chosen;  // "" is the current directory
    };
    // The rows follow the order of preference: the option, then a record in the current directory,
    // then the user's data directory, and the current directory again when there is none.
    const Case cases[] = {
        {"mine", true, "/home/k/.local/share/kippeldash", "mine"},  // the option beats an old record
        {"", true, "/home/k/.local/share/kippeldash", ""},          // a record kept the old way stays
        {"", false, "/home/k/.local/share/kippeldash", "/home/k/.local/share/kippeldash"},
        {"", false, "", ""},  // no home at all: the current directory, as before
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::RecordDirectory(c.dataDir, c.currentHoldsRecord, c.userDataDir), c.chosen)
            << c.dataDir << " " << c.currentHoldsRecord << " " << c.userDataDir;
    }
}

// The reset empties the fake platform's log, so what it holds afterwards comes from this start
// alone. No game is run: the result only says whether one should be.
app::StartUp Read(const std::vector<std::string>& args) {
    fake::Reset();
    const app::StartUp start = app::ReadCommandLine(args);
    return start;
}

TEST(CommandLineTest, HelpVersionAndBadOptionsAnswerInsteadOfTheGame) {
    // The directory is given before --help, and the help must still name the record inside it, so
    // --help does not cut short the reading of the other options.
    const app::StartUp help = Read({"--data-dir", "/srv/kd", "--help"});
    EXPECT_FALSE(help.runGame);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--data-dir DIR"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Up / Down"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("The record on this machine: /srv/kd/hiscore.cfg\n"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const app::StartUp version = Read({"--version"});
    EXPECT_FALSE(version.runGame);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Kippel Dash!! " KD_VERSION "\n");

    // The first element spells out its type because the type of the whole list is deduced from it;
    // the bare braces after it could not supply one. The last row shows that a stray argument
    // spoils the command line even after --help.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--bogus"}, {"--data-dir"}, {"--help", "x"}}) {
        const app::StartUp outcome = Read(bad);
        EXPECT_FALSE(outcome.runGame);
        EXPECT_EQ(outcome.status, 2) << bad[0];
        EXPECT_EQ(outcome.out, "");
        // A search backwards from position 0 can match only at the very start, which makes this a
        // test for the prefix.
        EXPECT_EQ(outcome.err.rfind("kippeldash: ", 0), 0u) << outcome.err;
        // The first line end must be the last character. An empty text would slip through, as npos
        // equals size() - 1 there, but the prefix check above has already failed it.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
        EXPECT_TRUE(fake::state().log.empty()) << "no platform call but the file lookups";
    }
    EXPECT_TRUE(Read({"--data-dir", "/srv/kd"}).runGame);
}

TEST(CommandLineTest, WhatIsQuotedFromTheCommandLineIsEscaped) {
    // Control characters must come out as a printable \x and two digits, so that a terminal does
    // not act on them. The line end becomes \x0a, which also keeps the message on one line.
    const app::StartUp bad = Read({"--\x1b]0;owned\x07\nx"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "kippeldash: unknown option '--\\x1b]0;owned\\x07\\x0ax' (try --help)\n");
}

// Every option of the table against the one rule that decides what settings.cfg keeps (its
// column): an option that changes a setting is kept for the next start when marked saved, and
// held for this run alone when marked one-run, given alone or beside a saved one; an option
// that changes none is no setting. A new option without a sample here fails, so that it is
// checked too.
TEST(CommandLineTest, EveryOptionThatChangesASettingIsSavedOrHeldByItsColumn) {
    namespace fs = std::filesystem;
    // The values an option takes. For an option that is a setting, the sample must differ from the
    // default (a volume of 30, say, where the default is 80), or it would seem to change nothing
    // and fail against its column.
    const std::map<std::string, std::vector<std::string>> samples = {
        {"--help", {}}, {"--version", {}}, {"--data-dir", {"elsewhere"}}, {"--scale", {"3"}}, {"--fullscreen", {}},
        {"--leaderboard", {"http://127.0.0.1:9"}}, {"--name", {"Ann"}}, {"--top", {}}, {"--verify", {"a.kdreplay"}},
        {"--replay", {"a.kdreplay"}}, {"--daily", {}}, {"--ghost", {"a.kdreplay"}}, {"--pause-on-focus-loss", {}},
        {"--up", {"U"}}, {"--down", {"J"}},
        {"--practice-keys", {"0"}}, {"--one-button", {}}, {"--speed", {"75"}}, {"--renderer", {"software"}},
        {"--mute", {}}, {"--volume", {"30"}}, {"--music-volume", {"20"}},
    };
    // Settings are compared through their text form, so every difference counts that
    // FormatSettings writes out, without a list of fields to keep up to date here.
    const std::string defaults = app::FormatSettings(app::Settings{});
    const fs::path dir = fixture::DataDir("every_option", "");
    int settings = 0;
    for (const app::OptionInfo& option : app::Options()) {
        SCOPED_TRACE(option.name);
        const auto sample = samples.find(option.name);
        ASSERT_NE(sample, samples.end()) << "an option without a sample in this test";
        std::vector<std::string> words = {option.name};
        words.insert(words.end(), sample->second.begin(), sample->second.end());
        app::CommandLine line;
        std::string error, warning;
        ASSERT_TRUE(app::ParseCommandLine(words, &line, &error)) << error;
        app::Settings applied;
        ASSERT_TRUE(app::ApplyOptions(line, &applied, &error, &warning)) << error;
        const bool changes = app::FormatSettings(applied) != defaults;
        // Fails both ways: for an option that changes a setting but is marked as none, and for one
        // marked as a setting that changes nothing.
        EXPECT_EQ(changes, option.kept != app::OptionKept::NotASetting) << "the column and what the option does differ";
        if (!changes) continue;
        ++settings;
        for (const bool withASavedOne : {false, true}) {
            // Each start needs an empty directory, or a settings file left by the option before
            // would be read back as this one's.
            fs::remove_all(dir);
            std::vector<std::string> args = {"--data-dir", dir.string()};
            // When --fullscreen is itself the option under test it is already among the words, and
            // is not given twice.
            if (withASavedOne && option.name != std::string("--fullscreen")) args.push_back("--fullscreen");
            args.insert(args.end(), words.begin(), words.end());
            const app::StartUp start = Read(args);
            ASSERT_TRUE(start.runGame) << start.err;
            const bool file = fs::exists(dir / "settings.cfg");
            std::string warnings;
            const app::Settings next = app::ParseSettings(fixture::ReadFile(dir / "settings.cfg"), &warnings);
            // Built up as the file should be: the defaults, then full screen if it was given too,
            // then the option itself, but only if its column says saved.
            app::Settings expected;
            if (withASavedOne) expected.fullscreen = true;
            if (option.kept == app::OptionKept::Saved) {
                EXPECT_TRUE(file) << "not saved";
                ASSERT_TRUE(app::ApplyOptions(line, &expected, &error, &warning)) << error;
            }
            // An option of one run given alone leaves no file, so there is nothing to compare.
            // Beside --fullscreen, the file must hold the full screen and no trace of the other
            // option.
            if (file) {
                EXPECT_EQ(app::FormatSettings(next), app::FormatSettings(expected)) << "what settings.cfg keeps";
            }
            if (option.kept == app::OptionKept::OneRun && !withASavedOne) {
                EXPECT_FALSE(file) << "a run's option saved";
            }
            // This run has it whichever way.
            app::Settings now = applied;
            if (withASavedOne) now.fullscreen = true;
            EXPECT_EQ(app::FormatSettings(start.settings), app::FormatSettings(now)) << "this run's settings";
        }
    }
    // Guards against a loop that passes because it skipped nearly everything at the check for
    // changes.
    EXPECT_GE(settings, 14);
    fs::remove_all(dir);
}

TEST(CommandLineTest, WindowOptionsGivenAreKeptInSettingsForTheNextStart) {
    namespace fs = std::filesystem;
    // The clock's count in the name keeps runs of the test from meeting in one directory.
    const fs::path dir = fs::temp_directory_path() / ("kd_kept_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    struct Case {
        std::vector<std::string> args;
        // The line end belongs to the text searched for: without it, scale=12 would also be found
        // in scale=120.
        const char* kept;  // a line of settings.cfg afterwards; null: not written
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"--scale", "12"}, "scale=12\n"},
        {{"--fullscreen"}, "fullscreen=1\n"},
        {{"--pause-on-focus-loss"}, "pause_on_focus_loss=1\n"},
        {{"--renderer", "gpu"}, "renderer=gpu\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        std::vector<std::string> args = {"--data-dir", dir.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_TRUE(Read(args).runGame);
        const std::string shown = ::testing::PrintToString(c.args);
        // A start without window options must not write the file at all, not even with the
        // defaults.
        if (c.kept == nullptr) {
            EXPECT_FALSE(fs::exists(dir / "settings.cfg")) << shown;
            continue;
        }
        std::ifstream in(dir / "settings.cfg");
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named text.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.kept), std::string::npos) << shown << ": " << text;
    }
    // Given with one that is kept, the options of one run still are not.
    fs::remove_all(dir);
    // --speed is the one option here that is kept, so the file does get written, and the others
    // have their chance to slip into it.
    const app::StartUp run = Read({"--data-dir", dir.string(), "--speed", "80", "--mute", "--volume", "10",
                                   "--music-volume", "5", "--leaderboard", "http://127.0.0.1:9", "--name", "Ann"});
    ASSERT_TRUE(run.runGame);
    EXPECT_TRUE(run.settings.mute);
    EXPECT_EQ(run.settings.volume, 10);
    EXPECT_EQ(run.settings.playerName, "Ann");
    // The next launch, from the same directory and without options: the speed comes back from the
    // file, and the rest is at its defaults, 80 for the volume and 60 for the music.
    const app::StartUp next = Read({"--data-dir", dir.string()});
    EXPECT_EQ(next.settings.speed, 80);
    EXPECT_FALSE(next.settings.mute);
    EXPECT_EQ(next.settings.volume, 80);
    EXPECT_EQ(next.settings.musicVolume, 60);
    EXPECT_EQ(next.settings.leaderboard, "");
    EXPECT_EQ(next.settings.playerName, "");
    // Nor in a save the keys make during that run: only what the keys moved is kept.
    app::Settings now = run.settings;
    now.fullscreen = true;  // Alt+Enter
    // A value still as the command line set it is swapped for the kept one: the volume stands at
    // the 10 given for this run, so 80 is saved. Full screen differs from what the run started
    // with, so it is saved as it is.
    app::Settings saved = app::SettingsToSave(now, run);
    EXPECT_TRUE(saved.fullscreen);
    EXPECT_EQ(saved.speed, 80);
    EXPECT_FALSE(saved.mute);
    EXPECT_EQ(saved.volume, 80);
    EXPECT_EQ(saved.leaderboard, "");
    EXPECT_EQ(saved.playerName, "");
    // Now the volume has moved from 10 to 20 and counts as the player's own choice. The music
    // volume, still at the 5 that was given, goes back to 60.
    now.volume = 20;  // +
    now.mute = false;  // M
    saved = app::SettingsToSave(now, run);
    EXPECT_EQ(saved.volume, 20);
    EXPECT_FALSE(saved.mute);
    EXPECT_EQ(saved.musicVolume, 60);
    // --scale auto takes a kept scale back to the screen's choice.
    ASSERT_TRUE(Read({"--data-dir", dir.string(), "--scale", "16"}).runGame);
    const app::StartUp back = Read({"--data-dir", dir.string(), "--scale", "auto"});
    EXPECT_EQ(back.settings.scale, 0);
    // A start without the option shows that auto was written over the kept 16, and did not just
    // hold for the run before.
    EXPECT_EQ(Read({"--data-dir", dir.string()}).settings.scale, 0);
    fs::remove_all(dir);
}

// What the program takes is written for people three times: --help, the manual and the
// README. Each option --help lists and each key settings.cfg can hold must be in all three.
TEST(CommandLineTest, TheManualAndTheReadmeNameEveryOptionAndSetting) {
    // A path that cannot be opened gives an empty string, which the two assertions below turn into
    // a clear failure instead of one for each option.
    const auto read = [](const char* path) {
        std::ifstream in(std::string(KD_SOURCE_DIR) + "/" + path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string manual = read("packaging/kippeldash.6.in");
    // The manual's source writes a hyphen as a backslash and a hyphen, so \-\-scale has to become
    // --scale before it can be searched. Each replacement removes one backslash and the search
    // goes on from the same place, so the loop ends.
    for (size_t at = 0; (at = manual.find("\\-", at)) != std::string::npos;) manual.replace(at, 2, "-");
    const std::string readme = read("README.md");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());

    const std::string help = app::HelpText("hiscore.cfg");
    std::vector<std::string> options;
    // Takes each double hyphen and the small letters and hyphens after it, so --data-dir DIR gives
    // --data-dir. The cast matters because islower must not be given a negative value. Each find
    // moves on by at least two characters, and an option named twice in the help is merely checked
    // twice.
    for (size_t at = 0; (at = help.find("--", at)) != std::string::npos;) {
        size_t end = at + 2;
        while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-')) ++end;
        options.push_back(help.substr(at, end - at));
        at = end;
    }
    // Shows that the scan found the options; with an empty list the loop below would check
    // nothing.
    EXPECT_GT(options.size(), 10u);
    for (const std::string& option : options) {
        EXPECT_NE(manual.find(option), std::string::npos) << option << " is not in the manual";
        EXPECT_NE(readme.find(option), std::string::npos) << option << " is not in README.md";
    }

    // Every key, with each optional line brought out by a value away from its default.
    app::Settings settings;
    // An optional line appears in the text only for a value other than the default, so a new
    // setting of that kind needs a line here, or its key goes unchecked.
    settings.scale = 2;
    settings.attract = false;
    settings.renderer = platform::Renderer::Software;
    settings.leaderboard = "http://127.0.0.1:1";
    settings.playerName = "Ann";
    const std::string text = app::FormatSettings(settings);
    // Goes line by line and keeps the key with its equals sign, so scale=2 gives scale= and the
    // documents must show it in that form. Each line has to end in a line end: without one, end
    // would be npos and start would wrap back to 0.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const std::string key = text.substr(start, text.find('=', start) - start + 1);
        start = end + 1;
        EXPECT_NE(manual.find(key), std::string::npos) << key << " is not in the manual";
        EXPECT_NE(readme.find(key), std::string::npos) << key << " is not in README.md";
    }
}

}  // namespace
