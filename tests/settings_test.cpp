/*
 * Feeds rows of settings text and of command-line arguments to the parsers and compares the fields
 * that come out, along with whether and how often a line or option was refused. Settings go
 * through FormatSettings and back through ParseSettings to show that nothing is lost on the way.
 * The renderer test joins both sources, reading the file's text first and laying the options over
 * it. The last two tests give the same text to both parsers, which must accept or refuse it alike.
 * Each test builds its own settings and strings, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "parse/player_name.h"

namespace {

TEST(SettingsTest, GoodLinesAreReadAndEveryBadOneIsNamedOnce) {
    struct Case {
        const char* text;
        // Zero means the screen decides. It is the default and also what auto gives, so "scale=10"
        // followed by "scale=auto" ends at 0: the later good line wins.
        int32_t scale;
        bool fullscreen;
        bool pauseOnFocusLoss;
        // One newline is expected in the warnings for each refused line. The five bad scales give
        // 5: 0 and 17 lie just outside 1 to 16, then come a negative, a trailing letter and an
        // empty value.
        int warnings;
    };
    const Case cases[] = {
        {"", 0, false, false, 0},
        {"scale=3\nfullscreen=1\npause_on_focus_loss=1\n", 3, true, true, 0},
        {"scale=2\r\nfullscreen=0\r\n", 2, false, false, 0},  // written on Windows
        {"fullscreen=1", 0, true, false, 0},                  // no last newline
        {"\n\nscale=16\n\n", 16, false, false, 0},
        {"scale=10\nscale=auto\n", 0, false, false, 0},  // back to the screen's choice
        {"scale=0\nscale=17\nscale=-1\nscale=2x\nscale=\n", 0, false, false, 5},
        {"fullscreen=2\nfullscreen=yes\n", 0, false, false, 2},
        {"colour=blue\nscale\n=1\nSCALE=2\n", 0, false, false, 4},
        {"scale=4\nloudness=3\nfullscreen=1\n", 4, true, false, 1},  // the good lines around a bad one count
    };
    for (const Case& c : cases) {
        // A new string for each row keeps the count below to that row's own lines.
        std::string warnings;
        const app::Settings s = app::ParseSettings(c.text, &warnings);
        EXPECT_EQ(s.scale, c.scale) << c.text;
        EXPECT_EQ(s.fullscreen, c.fullscreen) << c.text;
        EXPECT_EQ(s.pauseOnFocusLoss, c.pauseOnFocusLoss) << c.text;
        EXPECT_EQ(static_cast<int>(std::count(warnings.begin(), warnings.end(), '\n')), c.warnings) << c.text;
    }
}

TEST(SettingsTest, SoundLinesWithinTheirRangesAndTheirDefaults) {
    std::string warnings;
    const app::Settings none = app::ParseSettings("", &warnings);
    EXPECT_EQ(none.volume, 80);
    EXPECT_EQ(none.musicVolume, 60);
    EXPECT_FALSE(none.mute);
    EXPECT_TRUE(none.muteOnFocusLoss);
    // Every value here differs from its default, so a line that was skipped without a warning
    // would show up in the checks. 0 and 100 are the ends of the range, and both are accepted.
    const app::Settings set =
        app::ParseSettings("volume=0\nmusic_volume=100\nmute=1\nmute_on_focus_loss=0\n", &warnings);
    EXPECT_EQ(set.volume, 0);
    EXPECT_EQ(set.musicVolume, 100);
    EXPECT_TRUE(set.mute);
    EXPECT_FALSE(set.muteOnFocusLoss);
    EXPECT_EQ(warnings, "");
    // A refused line leaves its field at the default, here 80 and 60. The string was empty before
    // this call, so the 4 newlines come from these 4 lines.
    const app::Settings bad = app::ParseSettings("volume=101\nmusic_volume=-5\nmute=2\nvolume=\n", &warnings);
    EXPECT_EQ(bad.volume, 80);
    EXPECT_EQ(bad.musicVolume, 60);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 4);
    // The changed settings are written rather than the defaults: a field left out of the text
    // would read back as its default and fail here.
    const app::Settings back = app::ParseSettings(app::FormatSettings(set), &warnings);
    EXPECT_EQ(back.volume, 0);
    EXPECT_EQ(back.musicVolume, 100);
    EXPECT_TRUE(back.mute);
    EXPECT_FALSE(back.muteOnFocusLoss);
}

TEST(SettingsTest, WhatIsWrittenReadsBackTheSame) {
    app::Settings s;
    s.scale = 5;
    s.fullscreen = true;
    std::string warnings;
    const app::Settings back = app::ParseSettings(app::FormatSettings(s), &warnings);
    EXPECT_EQ(back.scale, 5);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_FALSE(back.pauseOnFocusLoss);
    EXPECT_EQ(warnings, "");
    // A scale left to the screen stays so.
    EXPECT_EQ(app::ParseSettings(app::FormatSettings(app::Settings{}), &warnings).scale, 0);
}

// The daily run's ghost: each choice read back as written, the default left out of the file
// (so that files written before it stay as they were), anything else refused.
TEST(SettingsTest, TheGhostChoiceReadsBackAndTheDefaultIsNotWritten) {
    std::string warnings;
    EXPECT_EQ(app::FormatSettings(app::Settings{}).find("ghost="), std::string::npos);
    // Mine takes part although it is the default. It is written as no line at all and has to come
    // back from that absence.
    for (const app::GhostChoice choice : {app::GhostChoice::Off, app::GhostChoice::Mine, app::GhostChoice::Board}) {
        app::Settings s;
        s.ghost = choice;
        EXPECT_EQ(app::ParseSettings(app::FormatSettings(s), &warnings).ghost, choice);
    }
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(app::ParseSettings("ghost=board\n", &warnings).ghost, app::GhostChoice::Board);
    // An unknown word falls back to the default, and the warning quotes the line with its number,
    // counted from 1.
    EXPECT_EQ(app::ParseSettings("ghost=theirs\n", &warnings).ghost, app::GhostChoice::Mine);
    EXPECT_NE(warnings.find("line 1 ignored: ghost=theirs"), std::string::npos) << warnings;
}

// How the frame reaches the screen: from settings.cfg, over it from --renderer, and written
// back only when it is not the default.
TEST(SettingsTest, RendererFromTheFileAndTheCommandLine) {
    using platform::Renderer;
    struct Case {
        const char* file;
        std::vector<std::string> args;
        // True only when the options both parse and apply; the table does not say which of the two
        // steps refuses.
        bool ok;
        Renderer renderer;
        int warnings;
    };
    const Case cases[] = {
        {"", {}, true, Renderer::Auto, 0},
        {"renderer=software\n", {}, true, Renderer::Software, 0},
        {"renderer=gpu\n", {}, true, Renderer::Gpu, 0},
        {"renderer=GPU\nrenderer=opengl\nrenderer=\n", {}, true, Renderer::Auto, 3},
        {"renderer=gpu\n", {"--renderer", "software"}, true, Renderer::Software, 0},
        {"renderer=software\n", {"--renderer=auto"}, true, Renderer::Auto, 0},
        {"", {"--renderer", "vulkan"}, false, Renderer::Auto, 0},
        {"", {"--renderer"}, false, Renderer::Auto, 0},
    };
    for (const Case& c : cases) {
        const std::string shown = std::string(c.file) + ::testing::PrintToString(c.args);
        std::string warnings;
        app::Settings settings = app::ParseSettings(c.file, &warnings);
        // Counted straight after the text is read, so only the file's lines are judged here; bad
        // options report through error instead.
        EXPECT_EQ(static_cast<int>(std::count(warnings.begin(), warnings.end(), '\n')), c.warnings) << shown;
        app::CommandLine line;
        std::string error;
        std::string warning;
        // The && keeps options that failed to parse from being applied to the settings.
        const bool ok = app::ParseCommandLine(c.args, &line, &error) && app::ApplyOptions(line, &settings, &error, &warning);
        EXPECT_EQ(ok, c.ok) << shown << ": " << error;
        // After a refusal the settings are not looked at, so the renderer given in those rows is
        // never compared.
        if (!ok) continue;
        EXPECT_EQ(settings.renderer, c.renderer) << shown;
        const std::string written = app::FormatSettings(settings);
        // Checks the final choice, not the file's. With "renderer=software" and --renderer=auto
        // the result is Auto, so no renderer line may be written.
        EXPECT_EQ(written.find("renderer=") != std::string::npos, c.renderer != Renderer::Auto) << shown << ": " << written;
        EXPECT_EQ(app::ParseSettings(written, &warnings).renderer, c.renderer) << shown;
    }
}

TEST(CommandLineTest, SoundOptionsAndTheirErrors) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool mute;
        // -1 means the option was not given. Zero could not serve for that, being a volume one can
        // ask for, and typing -1 is refused.
        int32_t volume;
        int32_t music;
    };
    const Case cases[] = {
        {{}, true, false, -1, -1},
        {{"--mute"}, true, true, -1, -1},
        {{"--volume", "0", "--music-volume=100"}, true, false, 0, 100},
        {{"--volume=55"}, true, false, 55, -1},
        {{"--volume", "101"}, false, false, -1, -1},
        {{"--volume", "-1"}, false, false, -1, -1},
        {{"--music-volume"}, false, false, -1, -1},
        {{"--mute=1"}, false, false, -1, -1},
    };
    for (const Case& c : cases) {
        app::CommandLine line;
        std::string error;
        // Indexing an empty vector is undefined, so the row without arguments needs a label of its
        // own.
        const std::string args = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(app::ParseCommandLine(c.args, &line, &error), c.ok) << args << ": " << error;
        if (!c.ok) continue;
        EXPECT_EQ(line.mute, c.mute) << args;
        EXPECT_EQ(line.volume, c.volume) << args;
        EXPECT_EQ(line.musicVolume, c.music) << args;
    }
}

TEST(CommandLineTest, WindowOptionsAndTheirErrors) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int32_t scale;
        bool fullscreen;
        bool pause;
    };
    // A typed 0 is refused even though 0 is the value that auto and a missing option both give.
    // Fullscreen is a bare switch, so "--fullscreen=1" is an error too.
    const Case cases[] = {
        {{}, true, 0, false, false},
        {{"--scale", "2"}, true, 2, false, false},
        {{"--scale", "10"}, true, 10, false, false},
        {{"--scale=16"}, true, 16, false, false},
        {{"--scale", "auto"}, true, 0, false, false},
        {{"--scale=3", "--fullscreen"}, true, 3, true, false},
        {{"--pause-on-focus-loss"}, true, 0, false, true},
        {{"--scale"}, false, 0, false, false},
        {{"--scale", "0"}, false, 0, false, false},
        {{"--scale", "17"}, false, 0, false, false},
        {{"--scale", "two"}, false, 0, false, false},
        {{"--fullscreen=1"}, false, 0, false, false},
        {{"--windowed"}, false, 0, false, false},
        {{"stray"}, false, 0, false, false},
    };
    for (const Case& c : cases) {
        app::CommandLine line;
        std::string error;
        const bool ok = app::ParseCommandLine(c.args, &line, &error);
        const std::string args = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(ok, c.ok) << args;
        // The message must be there exactly when parsing fails: empty on success, filled on
        // refusal.
        EXPECT_EQ(error.empty(), c.ok) << args << ": " << error;
        if (!ok) continue;
        EXPECT_EQ(line.scale, c.scale) << args;
        EXPECT_EQ(line.fullscreen, c.fullscreen) << args;
        EXPECT_EQ(line.pauseOnFocusLoss, c.pause) << args;
    }
}

}  // namespace

namespace {

TEST(SettingsTest, AScaleReadsTheSameOnTheCommandLineAndInTheFile) {
    // auto as well as the numbers (tests/whole_number_test.cpp has the numbers' one rule).
    for (const char* text : {"16", "016", "0", "auto", "AUTO", "auto "}) {
        app::CommandLine line;
        std::string error;
        const bool given = app::ParseCommandLine({"--scale", text}, &line, &error);
        std::string warnings;
        const app::Settings kept = app::ParseSettings(std::string("scale=") + text + "\n", &warnings);
        // No verdict is written down for the six texts; what matters is that both readers reach
        // the same one. The scales are compared only where the text was accepted.
        EXPECT_EQ(given, warnings.empty()) << "'" << text << "': " << error << warnings;
        if (given) {
            EXPECT_EQ(line.scale, kept.scale) << "'" << text << "'";
        }
    }
}

}  // namespace

namespace {

// One rule for a player's name on both sides (parse/player_name.h): what settings.cfg and
// --name keep is what the board would store, spaces at the ends trimmed alike.
TEST(SettingsTest, APlayerNameIsReadByTheBoardsRule) {
    struct Case {
        const char* raw;
        const char* kept;  // null: refused
    };
    // The limit of 16 characters applies after trimming: the padded row is 19 long and passes,
    // while 17 without spaces is refused. Only-spaces, a tab inside and bytes beyond ASCII are
    // refused as well.
    const Case cases[] = {
        {"Ann", "Ann"},          {"  Ann  ", "Ann"},   {"Ann Lee", "Ann Lee"}, {"a-b_c.d 09", "a-b_c.d 09"},
        {"0123456789abcdef", "0123456789abcdef"},      {"  0123456789abcdef ", "0123456789abcdef"},
        {"0123456789abcdefg", nullptr},                {"   ", nullptr},        {"<b>", nullptr},
        {"tab\there", nullptr},  {"J\xc3\xbcrgen", nullptr},
    };
    for (const Case& c : cases) {
        std::string board = "unchanged";
        EXPECT_EQ(parse::CleanPlayerName(c.raw, &board), c.kept != nullptr) << c.raw;
        std::string warnings;
        const app::Settings settings = app::ParseSettings(std::string("player_name=") + c.raw + "\n", &warnings);
        // A refused name leaves playerName empty, not cut down to its acceptable part.
        EXPECT_EQ(settings.playerName, c.kept != nullptr ? c.kept : "") << c.raw;
        EXPECT_EQ(warnings.empty(), c.kept != nullptr) << c.raw;
        app::CommandLine line;
        std::string error;
        EXPECT_EQ(app::ParseCommandLine({"--name", c.raw}, &line, &error), c.kept != nullptr) << c.raw;
        if (c.kept != nullptr) {
            EXPECT_EQ(line.name, c.kept) << c.raw;
        }
    }
}

}  // namespace
