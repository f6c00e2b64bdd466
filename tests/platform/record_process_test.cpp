// The record's save in real processes: two games sharing one record, a peer that holds its
// lock and hangs, a file size limit.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/replay_shelf.h"
#include "platform/files.h"
#include "record/high_score.h"
#include "replay/format.h"
#include "tests/platform/as_player.h"

namespace fs = std::filesystem;

namespace {

// The record these tests play with, one file object made afresh by ResetRecord, as a run of
// the game makes its own.
store::RecordFile& TheRecord() {
    static store::RecordFile record;
    return record;
}
void ResetRecord(const std::string& directory = "") { TheRecord() = store::RecordFile(directory); }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A one-way pipe for words between processes.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(ends), 0); }
    ~Pipe() {
        for (int fd : ends) close(fd);
    }
    void Put(uint32_t word) const { EXPECT_EQ(write(ends[1], &word, sizeof word), static_cast<ssize_t>(sizeof word)); }
    uint32_t Take() const {
        uint32_t word = 0;
        EXPECT_EQ(read(ends[0], &word, sizeof word), static_cast<ssize_t>(sizeof word));
        return word;
    }
};

// Runs body in a child process; its exit status is body's result.
pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    EXPECT_GT(pid, 0);
    return pid;
}

int StatusOf(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

class RecordProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kd_shared_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ResetRecord(dir_.string());
    }
    void TearDown() override {
        ResetRecord();
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Record() const { return ReadFile(dir_ / "hiscore.cfg"); }
    fs::path dir_;
};

std::string Stored(uint32_t value) { return store::EncodeHighScore(value); }

TEST_F(RecordProcessTest, AGameThatLoadedAnOlderRecordNeverSavesOverABetterOne) {
    // A loads 10 at its title; B scores 22 and saves; A then scores 13.
    WriteFile(dir_ / "hiscore.cfg", Stored(10));
    Pipe loaded, go, after;
    const pid_t a = Spawn([&] {
        TheRecord().Load();
        loaded.Put(TheRecord().Best());
        go.Take();
        TheRecord().SetBest(13);  // beats the 10 it knows of
        TheRecord().Save(TheRecord().Best());
        after.Put(TheRecord().Best());
        return 0;
    });
    EXPECT_EQ(loaded.Take(), 10u);
    TheRecord().Load();
    TheRecord().Save(22);
    go.Put(1);
    EXPECT_EQ(after.Take(), 22u) << "the game's record follows the stored best";
    EXPECT_EQ(StatusOf(a), 0);
    EXPECT_EQ(Record(), Stored(22));
}

TEST_F(RecordProcessTest, FourGamesSavingAtOnceKeepTheBestScoreOfAll) {
    // Each round: the title loads the record, a game is played, and a score that beats the
    // record the title showed is saved, as the game does. Five times over, for the unlucky.
    constexpr int kGames = 4;
    constexpr int kRounds = 100;
    for (uint32_t trial = 0; trial < 5; ++trial) {
        fs::remove(dir_ / "hiscore.cfg");
        Pipe start, best;
        std::vector<pid_t> games;
        for (int g = 0; g < kGames; ++g) {
            games.push_back(Spawn([&start, &best, g, trial] {
                start.Take();  // all at once
                uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(g + 1) + trial;
                uint32_t top = 0;
                for (int round = 0; round < kRounds; ++round) {
                    TheRecord().Load();
                    state = state * 1664525u + 1013904223u;
                    usleep(state >> 22);  // up to a millisecond of play
                    const uint32_t score = state & 0xFFFFF;
                    if (score <= TheRecord().Best()) continue;
                    TheRecord().SetBest(score);
                    top = std::max(top, score);
                    TheRecord().Save(TheRecord().Best());
                }
                best.Put(top);
                return 0;
            }));
        }
        for (int g = 0; g < kGames; ++g) start.Put(1);
        uint32_t top = 0;
        for (int g = 0; g < kGames; ++g) top = std::max(top, best.Take());
        for (const pid_t game : games) EXPECT_EQ(StatusOf(game), 0);
        ASSERT_EQ(Record(), Stored(top)) << "the best score of all the games survives, trial " << trial;
    }
}

// A replay file that claims this score, as a game's recorder writes it.
std::string RunScoring(uint32_t score) {
    replay::Replay run;
    run.updates = 1;
    run.score = score;
    run.keys = {{0, 1}};
    run.digests.assign(replay::DigestCount(1), score);
    return replay::Encode(run);
}

TEST_F(RecordProcessTest, TwoGamesSettingRecordsAtOnceKeepTheBetterRunAsTheRecords) {
    // Each round both games beat the record they loaded, save it as the rules do, and keep
    // their run a moment later: best-run.kdreplay must be the better run, and the better run
    // the one named "-record" in replays/.
    constexpr int kRounds = 100;
    Pipe go[2], done;
    std::vector<pid_t> games;
    for (uint32_t g = 0; g < 2; ++g) {
        games.push_back(Spawn([&, g] {
            app::ReplayShelf shelf(dir_.string(), 1000);
            uint32_t state = 0x9E3779B9u * (g + 1);
            for (int round = 0; round < kRounds; ++round) {
                go[g].Take();
                TheRecord().Load();
                state = state * 1664525u + 1013904223u;
                const uint32_t score = (round + 1) * 1000 + (state >> 24) * 2 + g;  // never equal
                usleep(state >> 23 & 0x1FF);
                TheRecord().Save(score);
                usleep(state >> 14 & 0x1FF);  // the play-out after the touch
                shelf.Keep(RunScoring(score), score, true);
                done.Put(score);
            }
            return 0;
        }));
    }
    int wrong = 0, misnamed = 0;
    for (int round = 0; round < kRounds; ++round) {
        go[0].Put(1);
        go[1].Put(1);
        const uint32_t better = std::max(done.Take(), done.Take());
        replay::Replay best;
        std::string why;
        if (!replay::Decode(ReadFile(dir_ / "best-run.kdreplay"), &best, &why) || best.score != better) ++wrong;
        if (Record() != Stored(better)) ++wrong;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08u-record", better);
        bool named = false;
        for (const auto& entry : fs::directory_iterator(dir_ / "replays")) {
            named = named || entry.path().filename().string().find(digits) != std::string::npos;
        }
        if (!named) ++misnamed;
    }
    for (const pid_t game : games) EXPECT_EQ(StatusOf(game), 0);
    EXPECT_EQ(wrong, 0) << "rounds where the record's files were not the better run's, of " << kRounds;
    EXPECT_EQ(misnamed, 0) << "rounds where the better run was not named -record, of " << kRounds;
}

TEST_F(RecordProcessTest, APeerThatHoldsTheLockTooLongIsGivenUpOnWithOneLine) {
    WriteFile(dir_ / "hiscore.cfg", Stored(3));
    Pipe locked, done;
    const pid_t peer = Spawn([&] {
        std::string why;
        platform::SmallFileLock lock;
        locked.Put(lock.Take(TheRecord().Path(), 0, &why) ? 1 : 0);
        done.Take();  // hangs until the test is over
        return 0;
    });
    ASSERT_EQ(locked.Take(), 1u);
    TheRecord().SetBest(40);
    ::testing::internal::CaptureStderr();
    TheRecord().Save(TheRecord().Best());
    const std::string said = ::testing::internal::GetCapturedStderr();
    done.Put(1);
    EXPECT_EQ(StatusOf(peer), 0);
    EXPECT_EQ(Record(), Stored(40)) << "saved as without a lock";
    EXPECT_NE(said.find("lock could not be had"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(RecordProcessTest, AFileSizeLimitFailsTheSaveAndPlayGoesOn) {
    // ulimit -f 0: the write fails; nothing may end the game for it.
    WriteFile(dir_ / "hiscore.cfg", Stored(5));
    const pid_t game = Spawn([] {
        const rlimit none = {0, 0};
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) return 3;
        TheRecord().Save(77);
        return TheRecord().Best() == 77 ? 0 : 4;
    });
    const int status = StatusOf(game);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Record(), Stored(5)) << "the old record is kept";
}

}  // namespace

namespace {

TEST_F(RecordProcessTest, ANestedDataDirectoryThatCannotBeMadeNamesTheFirstFailure) {
    // The first level is refused (EACCES); the ones below it fail only for want of it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string inner = (dir_ / "a" / "b" / "c").string();
    EXPECT_EQ(tests::AsPlayer([&inner] {
                  std::string why;
                  if (platform::MakeDirectories(inner, &why)) return 1;
                  std::fprintf(stderr, "%s\n", why.c_str());
                  return why.find("Permission denied") != std::string::npos ? 0 : 2;
              }),
              0);
}

}  // namespace

namespace {

TEST_F(RecordProcessTest, ARelativeLinkInTheRecordDirectoryLeadsFromThatDirectory) {
    // The link's target is taken from the link's own directory, never from the current one.
    fs::create_directory(dir_ / "saves");
    WriteFile(dir_ / "saves" / "real.cfg", Stored(5));
    fs::create_symlink("saves/real.cfg", dir_ / "hiscore.cfg");
    ASSERT_FALSE(fs::exists("saves")) << "the test runs elsewhere";
    TheRecord().Load();
    EXPECT_EQ(TheRecord().Best(), 5u);
    TheRecord().Save(90);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "hiscore.cfg")));
    EXPECT_EQ(ReadFile(dir_ / "saves" / "real.cfg"), Stored(90));
    EXPECT_FALSE(fs::exists("saves")) << "nothing made beside the current directory";
}

}  // namespace
