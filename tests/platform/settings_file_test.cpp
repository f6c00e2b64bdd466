// settings.cfg on real files: what cannot be read is said and never saved over, a failed
// save is said, and what the file holds reaches the terminal escaped and in few lines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/settings.h"
#include "tests/platform/as_player.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // on return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Counts line ends, so a last line without one is not included.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and the test's name keep runs going on at the same time out of each
        // other's directory.
        dir_ = fs::temp_directory_path() / ("kd_settings_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::all);  // the player's own directory, when the test is root
    }
    void TearDown() override {
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / "settings.cfg"; }
    fs::path dir_;
};

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsSaidOnceAndNeverSavedOver) {
    // Mode 0200: the player's scale=2 is there, but the game cannot read it.
    WriteFile(File(), "scale=2\n");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(File().c_str(), 65534, 65534), 0);  // the player's own file
    }
    // Replaces the whole mode. The owner may still write, so the permissions alone would not stop
    // a save; the game itself has to hold back after the failed load.
    fs::permissions(File(), fs::perms::owner_write);
    const std::string dir = dir_.string();
    EXPECT_EQ(tests::AsPlayer([&dir] {
                  ::testing::internal::CaptureStderr();
                  app::SettingsFile file(dir);
                  const app::Settings loaded = file.Load();
                  app::Settings chosen;
                  chosen.scale = 3;
                  file.Save(chosen);  // Alt+Enter, say
                  const std::string said = ::testing::internal::GetCapturedStderr();
                  // The capture swallowed the messages, so they are printed again for whoever
                  // reads the test's output.
                  std::fputs(said.c_str(), stdout);
                  // The results tell the checks apart: 1 when a scale was loaded after all, 2 when
                  // the load and the save together did not give exactly one line with the expected
                  // words.
                  if (loaded.scale != 0) return 1;
                  if (Lines(said) != 1 || said.find("could not be read") == std::string::npos) return 2;
                  return 0;
              }),
              0);
    fs::permissions(File(), fs::perms::owner_read, fs::perm_options::add);  // for the look, when not root
    EXPECT_EQ(ReadFile(File()), "scale=2\n") << "the player's settings are kept";
}

TEST_F(SettingsFileTest, ASaveThatFailsSaysSoInOneLine) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // None of these is a regular file. A plain open of a FIFO waits for its other end, so the game
    // must not block there; the link names itself, so following it never arrives.
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"a symbolic link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
    };
    for (const Case& c : cases) {
        // Removes what the previous case made, whatever its kind; a link is removed and not
        // followed.
        fs::remove_all(File());
        c.make(File());
        ::testing::internal::CaptureStderr();
        app::SettingsFile file(dir_.string());
        const app::Settings loaded = file.Load();
        app::Settings chosen;
        chosen.fullscreen = true;
        file.Save(chosen);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.scale, 0) << c.name;
        // The capture spans the load and the save, so the two together may say one line only.
        EXPECT_EQ(Lines(said), 1) << c.name << ": " << said;
    }
}

TEST_F(SettingsFileTest, WhatTheFileHoldsReachesTheTerminalEscapedAndInFewLines) {
    // The first line carries escape sequences and a bell, the second a carriage return inside the
    // key. With the 3000 lines added below, the file has 3002.
    std::string junk = "scale=\x1b[2J\x1b]0;owned\x07\nfull\rscreen=1\n";
    for (int i = 0; i < 3000; ++i) junk += "junk\n";
    WriteFile(File(), junk);
    ::testing::internal::CaptureStderr();
    app::SettingsFile(dir_.string()).Load();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Four lines must do for all 3002, the note about the complaints left out included.
    EXPECT_EQ(Lines(said), 4) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find('\r'), std::string::npos) << said;
    EXPECT_EQ(said.find('\x07'), std::string::npos) << said;
    // The escape byte must arrive as the four visible characters \x1b, with the rest of the value
    // readable after it.
    EXPECT_NE(said.find("scale=\\x1b[2J"), std::string::npos) << said;
    EXPECT_NE(said.find("more complaints left out"), std::string::npos) << said;
}

}  // namespace
