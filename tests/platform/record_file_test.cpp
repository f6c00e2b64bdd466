// The record on real files, through the POSIX backend's file calls, and the data directory
// that backend names.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "store/high_score.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test runs in a directory of its own, as the game reads "hiscore.cfg" from the
// current directory.
class HighScoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("kd_store_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        store::highScore = 0;
    }
    void TearDown() override {
        store::SetRecordDirectory("");
        fs::current_path(old_);
        std::error_code ec;
        fs::permissions(dir_, fs::perms::all, ec);
        fs::remove_all(dir_, ec);
    }
    // Files in the directory other than the record (a leftover temporary file, say).
    int OtherFiles() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "hiscore.cfg") ++n;
        return n;
    }
    fs::path old_, dir_;
};

TEST_F(HighScoreFileTest, MissingFileLoadsZeroAndIsNotCreated) {
    store::highScore = 99;
    store::LoadHighScore();
    EXPECT_EQ(store::highScore, 0u);
    EXPECT_FALSE(fs::exists("hiscore.cfg"));
}

TEST_F(HighScoreFileTest, SaveWritesExactlyTheStoredFormAndLoadsItBack) {
    WriteFile("hiscore.cfg", "eight by");  // the old content goes whole
    store::highScore = 12345;
    store::SaveHighScore();
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({0x39, 0x30, 0x00, 0x00}));
    store::highScore = 2573;
    store::SaveHighScore();
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({0x0D, 0x0D, 0x0A, 0x00, 0x00}));
    store::highScore = 0;
    store::LoadHighScore();
    EXPECT_EQ(store::highScore, 2573u);
    EXPECT_EQ(OtherFiles(), 0) << "no temporary file is left behind";
}

TEST_F(HighScoreFileTest, EmptyFileLeavesTheValueAlone) {
    WriteFile("hiscore.cfg", "");
    store::highScore = 4242;
    store::LoadHighScore();
    EXPECT_EQ(store::highScore, 4242u);
}

TEST_F(HighScoreFileTest, ReadOnlyFileIsNotReplaced) {
    WriteFile("hiscore.cfg", Bytes({1, 0, 0, 0}));
    fs::permissions("hiscore.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    store::highScore = 500;
    store::SaveHighScore();
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({1, 0, 0, 0}));
    EXPECT_EQ(OtherFiles(), 0);
    store::LoadHighScore();
    EXPECT_EQ(store::highScore, 1u) << "the record that was only in memory is gone";
}

TEST_F(HighScoreFileTest, DirectoryThatTakesNoNewFileWritesNothing) {
    // A directory that has been removed under the process refuses new files even to root.
    const fs::path gone = dir_ / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    store::highScore = 77;
    store::SaveHighScore();  // must simply return
    fs::current_path(dir_);
    EXPECT_EQ(OtherFiles(), 0);
}

TEST_F(HighScoreFileTest, WriteThatFailsHalfWayKeepsTheOldRecord) {
    WriteFile("hiscore.cfg", Bytes({0x39, 0x30, 0x00, 0x00}));
    // Files may grow to 2 bytes only: the write of the new record fails after it started.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    store::highScore = 0x0A0A0A0A;
    store::SaveHighScore();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({0x39, 0x30, 0x00, 0x00}));
    EXPECT_EQ(OtherFiles(), 0) << "the temporary file is removed";
}

TEST_F(HighScoreFileTest, SymbolicLinkStaysALinkAndItsTargetGetsTheRecord) {
    fs::create_directory("saves");
    WriteFile("saves/real.cfg", Bytes({5, 0, 0, 0}));
    fs::create_symlink("saves/real.cfg", "hiscore.cfg");
    store::highScore = 68140;
    store::SaveHighScore();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("hiscore.cfg")));
    EXPECT_EQ(ReadFile("saves/real.cfg"), Bytes({0x2C, 0x0D, 0x0A, 0x01, 0x00}));
    store::highScore = 0;
    store::LoadHighScore();
    EXPECT_EQ(store::highScore, 68140u);
}

TEST_F(HighScoreFileTest, ReplacementKeepsThePlayersPermissions) {
    WriteFile("hiscore.cfg", Bytes({1, 0, 0, 0}));
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions("hiscore.cfg", chosen);
    store::highScore = 9;
    store::SaveHighScore();
    EXPECT_EQ(fs::status("hiscore.cfg").permissions() & fs::perms::all, chosen);
}

TEST_F(HighScoreFileTest, RecordDirectoryIsMadeByTheFirstSaveAndHoldsTheSameBytes) {
    store::SetRecordDirectory((dir_ / "share" / "kippeldash").string());
    EXPECT_EQ(store::RecordPath(), (dir_ / "share" / "kippeldash" / "hiscore.cfg").string());
    store::highScore = 7;
    store::LoadHighScore();
    EXPECT_EQ(store::highScore, 0u);
    EXPECT_FALSE(fs::exists("share")) << "reading makes nothing";

    store::highScore = 2573;
    store::SaveHighScore();
    EXPECT_EQ(ReadFile("share/kippeldash/hiscore.cfg"), Bytes({0x0D, 0x0D, 0x0A, 0x00, 0x00}));
    EXPECT_EQ(fs::status("share/kippeldash").permissions() & fs::perms::all, fs::perms::owner_all)
        << "a new data directory is the player's own";
    EXPECT_FALSE(fs::exists("hiscore.cfg")) << "nothing in the current directory";
    store::highScore = 0;
    store::LoadHighScore();
    EXPECT_EQ(store::highScore, 2573u);
}

TEST_F(HighScoreFileTest, RecordDirectoryThatIsAFileWritesNothing) {
    WriteFile("taken", "x");
    store::SetRecordDirectory((dir_ / "taken" / "kippeldash").string());
    store::highScore = 9;
    store::SaveHighScore();  // must simply return
    EXPECT_EQ(ReadFile("taken"), "x");
}

// The POSIX backends' lookup, under the environments a player may start the game in.
TEST(UserDataDirectoryTest, FollowsTheXdgRules) {
    struct Case {
        std::optional<std::string> xdgDataHome, home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/home/k", "/data/kippeldash"},
        {std::nullopt, "/home/k", "/home/k/.local/share/kippeldash"},
        {"", "/home/k/", "/home/k/.local/share/kippeldash"},          // empty counts as unset
        {"relative", "/home/k", "/home/k/.local/share/kippeldash"},  // a relative one is invalid
    };
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::optional<std::string> xdgBefore = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    const std::optional<std::string> homeBefore = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
    auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    };
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.xdgDataHome);
        put("HOME", c.home);
        EXPECT_EQ(platform::UserDataDirectory("kippeldash"), c.expected)
            << c.xdgDataHome.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
    put("XDG_DATA_HOME", xdgBefore);
    put("HOME", homeBefore);
}

}  // namespace
