// The record on real files, through the POSIX backend's file calls, and the data directory
// that backend names.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/posix/file_faults.h"
#include "record/high_score.h"

namespace fs = std::filesystem;

namespace {

// The record these tests play with, one file object made afresh by ResetRecord, as a run of
// the game makes its own.
store::RecordFile& Record() {
    static store::RecordFile record;
    return record;
}
void ResetRecord(const std::string& directory = "") { Record() = store::RecordFile(directory); }

// Byte values above 127, such as 0xFF, need the cast to char, and zero bytes stay in the string
// because they are appended one by one instead of being read from a C string that would end at the
// first zero.
std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// Gives an empty string when the file is missing or cannot be opened, so a test that must tell
// missing from empty has to check existence as well.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line runs. An existing file is emptied and refilled in place: it keeps its
// inode, owner and permissions, and a link is followed.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test runs in a directory of its own, as the game reads "hiscore.cfg" from the
// current directory.
class HighScoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("kd_store_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        ResetRecord();
    }
    void TearDown() override {
        ResetRecord();
        platform::posix::fileFaults = {};
        fs::current_path(old_);
        std::error_code ec;
        fs::permissions(dir_, fs::perms::all, ec);
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
            if (e.is_directory(ec) && !e.is_symlink(ec)) fs::permissions(e.path(), fs::perms::all, ec);
        }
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
    Record().SetBest(99);
    Record().Load();
    EXPECT_EQ(Record().Best(), 0u);
    EXPECT_FALSE(fs::exists("hiscore.cfg"));
}

TEST_F(HighScoreFileTest, SaveWritesExactlyTheStoredFormAndLoadsItBack) {
    WriteFile("hiscore.cfg", Bytes({7, 0, 0, 0, 'j', 'u', 'n', 'k'}));  // the old content goes whole
    Record().Save(12345);
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({0x39, 0x30, 0x00, 0x00}));
    Record().SetBest(0x0A0D0000);  // 0D 0A in the value's high bytes
    Record().Save(Record().Best());
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({0x00, 0x00, 0x0D, 0x0D, 0x0A}));
    Record().SetBest(0);
    Record().Load();
    EXPECT_EQ(Record().Best(), 0x0A0D0000u);
    EXPECT_EQ(OtherFiles(), 0) << "no temporary file is left behind";
}

// The save's lock goes with the save, whichever way it ends: a save that finds a better or
// an equal record, one that writes, one that finds no file. Another holder then has it at once.
// And an equal later score never replaces the record: the file is left as it was.
TEST_F(HighScoreFileTest, TheLockIsLetGoAfterEverySaveAndAnEqualScoreLeavesTheFileAlone) {
    struct Case {
        const char* name;
        std::optional<uint32_t> stored;  // none: no file
        uint32_t score;
        uint32_t best;  // after the save
        bool replaced;
    };
    const Case cases[] = {
        {"a better record is there", 100u, 50, 100, false},
        {"an equal record is there", 50u, 50, 50, false},
        {"a lower record is there", 10u, 50, 50, true},
        {"no record yet", std::nullopt, 50, 50, true},
    };
    for (const Case& c : cases) {
        fs::remove("hiscore.cfg");
        if (c.stored) WriteFile("hiscore.cfg", store::EncodeHighScore(*c.stored));
        struct stat before = {};
        stat("hiscore.cfg", &before);
        store::RecordFile record;
        record.Save(c.score);
        EXPECT_EQ(record.Best(), c.best) << c.name;
        EXPECT_EQ(store::DecodeHighScore(ReadFile("hiscore.cfg"), 0), c.best) << c.name;
        struct stat after = {};
        ASSERT_EQ(stat("hiscore.cfg", &after), 0) << c.name;
        EXPECT_EQ(after.st_ino != before.st_ino || !c.stored, c.replaced) << c.name << ": the file was replaced";
        platform::SmallFileLock other;
        std::string why;
        EXPECT_TRUE(other.Take(record.Path(), 0, &why)) << c.name << ": the lock was kept (" << why << ")";
    }
}

// Two record files on two directories in one process know nothing of each other: each its
// best, its file, its complaints; a lock held on one is not let go by a save of the other.
TEST_F(HighScoreFileTest, TwoRecordFilesOnTwoDirectoriesAreIndependent) {
    fs::create_directories(dir_ / "a");
    WriteFile(dir_ / "blocked", "a file where the second directory would be");
    store::RecordFile a((dir_ / "a").string());
    store::RecordFile b((dir_ / "blocked" / "b").string());
    WriteFile(dir_ / "a" / "hiscore.cfg", store::EncodeHighScore(30));
    a.Load();
    b.Load();
    EXPECT_EQ(a.Best(), 30u);
    EXPECT_EQ(b.Best(), 0u);

    platform::SmallFileLock held;
    std::string why;
    ASSERT_TRUE(held.Take(a.Path(), 0, &why)) << why;
    testing::internal::CaptureStderr();
    b.Save(70);  // its directory cannot be made: said once, for b alone
    b.Save(80);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("blocked"), std::string::npos) << said;
    platform::SmallFileLock probe;
    EXPECT_FALSE(probe.Take(a.Path(), 0, &why)) << "b's save let go of the lock held on a";
    held.Release();

    a.Save(40);
    EXPECT_EQ(a.Best(), 40u);
    EXPECT_EQ(b.Best(), 80u);  // b keeps what it was given, its file never made
    EXPECT_EQ(store::DecodeHighScore(ReadFile(dir_ / "a" / "hiscore.cfg"), 0), 40u);
    EXPECT_FALSE(fs::exists(dir_ / "blocked" / "b"));
}

TEST_F(HighScoreFileTest, EmptyFileLeavesTheValueAlone) {
    WriteFile("hiscore.cfg", "");
    Record().SetBest(4242);
    Record().Load();
    EXPECT_EQ(Record().Best(), 4242u);
}

TEST_F(HighScoreFileTest, ReadOnlyFileIsNotReplaced) {
    WriteFile("hiscore.cfg", Bytes({1, 0, 0, 0}));
    fs::permissions("hiscore.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Record().Save(500);
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({1, 0, 0, 0}));
    EXPECT_EQ(OtherFiles(), 0);
    Record().Load();
    EXPECT_EQ(Record().Best(), 1u) << "the record that was only in memory is gone";
}

TEST_F(HighScoreFileTest, DirectoryThatTakesNoNewFileWritesNothing) {
    // A directory that has been removed under the process refuses new files even to root.
    const fs::path gone = dir_ / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    Record().Save(77);  // must simply return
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
    Record().Save(0x0A0A0A0A);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadFile("hiscore.cfg"), Bytes({0x39, 0x30, 0x00, 0x00}));
    EXPECT_EQ(OtherFiles(), 0) << "the temporary file is removed";
}

TEST_F(HighScoreFileTest, SymbolicLinkStaysALinkAndItsTargetGetsTheRecord) {
    fs::create_directory("saves");
    WriteFile("saves/real.cfg", Bytes({5, 0, 0, 0}));
    fs::create_symlink("saves/real.cfg", "hiscore.cfg");
    Record().Save(68140);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("hiscore.cfg")));
    EXPECT_EQ(ReadFile("saves/real.cfg"), Bytes({0x2C, 0x0D, 0x0A, 0x01, 0x00}));
    Record().SetBest(0);
    Record().Load();
    EXPECT_EQ(Record().Best(), 68140u);
}

TEST_F(HighScoreFileTest, ReplacementKeepsThePlayersPermissions) {
    WriteFile("hiscore.cfg", Bytes({1, 0, 0, 0}));
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions("hiscore.cfg", chosen);
    Record().Save(9);
    EXPECT_EQ(fs::status("hiscore.cfg").permissions() & fs::perms::all, chosen);
}

TEST_F(HighScoreFileTest, RecordDirectoryIsMadeByTheFirstSaveAndHoldsTheSameBytes) {
    ResetRecord((dir_ / "share" / "kippeldash").string());
    EXPECT_EQ(Record().Path(), (dir_ / "share" / "kippeldash" / "hiscore.cfg").string());
    Record().SetBest(7);
    Record().Load();
    EXPECT_EQ(Record().Best(), 0u);
    EXPECT_FALSE(fs::exists("share")) << "reading makes nothing";

    Record().Save(2573);
    EXPECT_EQ(ReadFile("share/kippeldash/hiscore.cfg"), Bytes({0x0D, 0x0D, 0x0A, 0x00, 0x00}));
    EXPECT_EQ(fs::status("share/kippeldash").permissions() & fs::perms::all, fs::perms::owner_all)
        << "a new data directory is the player's own";
    EXPECT_FALSE(fs::exists("hiscore.cfg")) << "nothing in the current directory";
    Record().SetBest(0);
    Record().Load();
    EXPECT_EQ(Record().Best(), 2573u);
}

TEST_F(HighScoreFileTest, RecordDirectoryThatIsAFileWritesNothing) {
    WriteFile("taken", "x");
    ResetRecord((dir_ / "taken" / "kippeldash").string());
    Record().Save(9);  // must simply return
    EXPECT_EQ(ReadFile("taken"), "x");
}

// The POSIX backends' lookup, under the environments a player may start the game in.
TEST(UserDataDirectoryTest, FollowsTheXdgRules) {
    // The optional tells a variable that is not set from one that is set but empty, two
    // environments the table lists separately.
    struct Case {
        std::optional<std::string> xdgDataHome, home;
        const char* expected;
    };
    // The third row also gives HOME a trailing slash, and the expected path has no doubled slash
    // where the parts join.
    const Case cases[] = {
        {"/data", "/home/k", "/data/kippeldash"},
        {std::nullopt, "/home/k", "/home/k/.local/share/kippeldash"},
        {"", "/home/k/", "/home/k/.local/share/kippeldash"},          // empty counts as unset
        {"relative", "/home/k", "/home/k/.local/share/kippeldash"},  // a relative one is invalid
    };
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied before the loop because the pointers from getenv may become invalid
    // once setenv or unsetenv changes the environment.
    const std::optional<std::string> xdgBefore = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    const std::optional<std::string> homeBefore = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
    // No value removes the variable, which is not the same as setting it to an empty string. The
    // last argument of setenv lets it overwrite an existing value.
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

// ---- Other users, links, special files, failures and kills. ----

bool IsRoot() { return geteuid() == 0; }

struct Ids {
    uid_t uid;
    gid_t gid;
};

// The player: nobody when the tests run as root, else whoever runs them.
Ids Player() {
    // Without root there is no way to become another user, so the player is the user who runs the
    // tests.
    if (!IsRoot()) return {getuid(), getgid()};
    const passwd* user = getpwnam("nobody");
    const group* team = getgrnam("nogroup");
    const uid_t uid = user ? user->pw_uid : 65534;
    // The group falls back in steps: nogroup if the system has it, else the main group of nobody,
    // else 65534. Systems differ in which of these names they define.
    return {uid, team ? team->gr_gid : user ? user->pw_gid : 65534};
}

// Uses lchown, so a link would change owner itself and its target would not. Without root this
// hands the file to its present owner, which is allowed. A failed assertion leaves only this
// helper, and the calling test goes on.
void GiveToPlayer(const fs::path& path) {
    ASSERT_EQ(lchown(path.c_str(), Player().uid, Player().gid), 0) << path;
}

// Uses lstat, so a link is described as itself and not as its target. If the call fails, the test
// is marked failed and a zeroed structure comes back.
struct stat Look(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Goes through the store's own decoder, so checks compare scores and not bytes. ReadFile follows
// links, so the name of a link gives its target's record.
uint32_t Stored(const fs::path& path) { return store::DecodeHighScore(ReadFile(path), 0); }

// Reads until the end of the pipe, which comes only when each copy of the write end is closed, so
// the caller must close its own copy first. Closes the descriptor it is given.
std::string ReadAll(int fd) {
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
    close(fd);
    return all;
}

// Counts line ends, so a last line without one is not counted.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

enum class Who { Root, Player };

// What one run of the game showed and said.
struct RunResult {
    bool ended = false;            // it ended by itself: it neither hung nor was killed
    std::vector<uint32_t> shown;   // the high score on each title
    std::string err;
};

// One run of the game in a process of its own, as `who`, in `cwd`: for each score a title
// loads the record, then a game ends with that score and saves it if it beats the record.
// With killAt, the process is killed at that file call of its first save.
RunResult Play(Who who, const fs::path& cwd, const std::vector<uint32_t>& scores, long killAt = 0) {
    int err[2], out[2];
    if (pipe(err) != 0 || pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(err[0]);
        close(out[0]);
        dup2(err[1], 2);
        alarm(10);  // a run that hangs fails instead of holding up the tests
        if (who == Who::Player && IsRoot()) {
            const Ids ids = Player();
            if (setgroups(0, nullptr) != 0 || setgid(ids.gid) != 0 || setuid(ids.uid) != 0) _exit(3);
        }
        if (chdir(cwd.c_str()) != 0) _exit(4);
        ResetRecord();
        for (const uint32_t score : scores) {
            Record().Load();
            const uint32_t shown = Record().Best();
            if (write(out[1], &shown, sizeof shown) != sizeof shown) _exit(5);
            if (score <= Record().Best()) continue;
            Record().SetBest(score);
            platform::posix::fileFaults = {0, killAt, killAt != 0};
            Record().Save(Record().Best());
            killAt = 0;
        }
        _exit(0);
    }
    close(err[1]);
    close(out[1]);
    RunResult result;
    result.err = ReadAll(err[0]);
    const std::string shown = ReadAll(out[0]);
    for (size_t i = 0; i + 4 <= shown.size(); i += 4) {
        uint32_t value;
        std::memcpy(&value, shown.data() + i, 4);
        result.shown.push_back(value);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

using Shown = std::vector<uint32_t>;

// The temporary files of saves beside the record.
std::vector<std::string> Temporaries(const fs::path& dir = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        // The whole name must match: a number, six lowercase hex digits, then tmp. So
        // hiscore.cfg.12.abcdef.tmp counts, while the same name with .keep after it, or with
        // zzzzzz for the digits, does not.
        static const std::regex pattern(R"(hiscore\.cfg\.[0-9]+\.[0-9a-f]{6}\.tmp)");
        const std::string name = e.path().filename();
        if (std::regex_match(name, pattern)) names.push_back(name);
    }
    return names;
}

// The cases a shared machine and a hostile tester bring. Each runs in an empty directory that
// root owns (mode 755), as the current directory; "the player" is nobody under root, else the
// user running the tests, and the cases that need root to set up are skipped without it.
struct FileCase {
    // The name also becomes part of the test's name, so it must be unique and hold only letters,
    // digits and underscores. The bodies are lambdas without captures, which is what lets them
    // convert to a plain function pointer.
    const char* name;
    bool needsRoot;
    void (*run)();
};

const FileCase kFileCases[] = {
    {"RootPlaysOnceOnAPlayersRecord", true,
     [] {
         GiveToPlayer(".");
         WriteFile("hiscore.cfg", store::EncodeHighScore(100));
         GiveToPlayer("hiscore.cfg");
         const ino_t inode = Look("hiscore.cfg").st_ino;
         const RunResult root = Play(Who::Root, ".", {300});
         EXPECT_EQ(root.shown, Shown{100});
         EXPECT_EQ(root.err, "");
         EXPECT_EQ(Look("hiscore.cfg").st_uid, Player().uid) << "root's save keeps the player's file";
         // The same inode proves that the file was rewritten in place. A file renamed over it
         // would have a new inode, and here could belong to root.
         EXPECT_EQ(Look("hiscore.cfg").st_ino, inode);
         const RunResult player = Play(Who::Player, ".", {400});
         EXPECT_EQ(player.shown, Shown{300});
         EXPECT_EQ(player.err, "");
         EXPECT_EQ(Stored("hiscore.cfg"), 400u);
     }},
    {"RootMakesTheFirstRecordInAPlayersDirectory", true,
     [] {
         GiveToPlayer(".");
         EXPECT_EQ(Play(Who::Root, ".", {300}).err, "");
         // With no old file to take an owner from, the new record must belong to the owner and
         // group of the directory, or the player could not save to it in the next step.
         EXPECT_EQ(Look("hiscore.cfg").st_uid, Player().uid);
         EXPECT_EQ(Look("hiscore.cfg").st_gid, Player().gid);
         EXPECT_EQ(Play(Who::Player, ".", {400}).err, "");
         EXPECT_EQ(Stored("hiscore.cfg"), 400u);
     }},
    {"WritableFileInADirectoryThePlayerCannotWrite", false,
     [] {
         WriteFile("hiscore.cfg", store::EncodeHighScore(100));
         GiveToPlayer("hiscore.cfg");
         // Under root the directory already belongs to root and the player cannot write there.
         // Without root the player owns it, so the write permission has to be taken away. Either
         // way no temporary file can be made beside the record, and the save must write into the
         // file itself.
         if (!IsRoot()) fs::permissions(".", fs::perms::owner_write, fs::perm_options::remove);
         const ino_t inode = Look("hiscore.cfg").st_ino;
         const RunResult player = Play(Who::Player, ".", {500});
         EXPECT_EQ(player.err, "");
         EXPECT_EQ(Stored("hiscore.cfg"), 500u);
         EXPECT_EQ(Look("hiscore.cfg").st_ino, inode);
         EXPECT_TRUE(Temporaries().empty());
     }},
    {"SymbolicLinkIntoASharedScoresDirectory", false,
     [] {
         fs::create_directories("shared");
         fs::create_directories("home");
         GiveToPlayer("home");
         WriteFile("shared/scores.cfg", store::EncodeHighScore(100));
         // All permissions minus the three execute ones gives 0666: anyone may write the file,
         // though not the directory it lies in.
         fs::permissions("shared/scores.cfg", fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                                  fs::perms::others_exec));
         if (!IsRoot()) fs::permissions("shared", fs::perms::owner_write, fs::perm_options::remove);
         // A relative link is resolved from the directory that holds it, here home, and not from
         // the current directory, hence the leading "..".
         fs::create_symlink("../shared/scores.cfg", "home/hiscore.cfg");
         const struct stat before = Look("shared/scores.cfg");
         const RunResult player = Play(Who::Player, "home", {700});
         EXPECT_EQ(player.err, "");
         EXPECT_EQ(Stored("shared/scores.cfg"), 700u);
         EXPECT_TRUE(fs::is_symlink("home/hiscore.cfg"));
         const struct stat after = Look("shared/scores.cfg");
         EXPECT_EQ(after.st_ino, before.st_ino);
         EXPECT_EQ(after.st_uid, before.st_uid);
         EXPECT_EQ(after.st_mode, before.st_mode);
         EXPECT_TRUE(Temporaries("shared").empty());
     }},
    {"HardLinkKeepsBothNames", false,
     [] {
         GiveToPlayer(".");
         WriteFile("hiscore.cfg", store::EncodeHighScore(100));
         GiveToPlayer("hiscore.cfg");
         fs::create_hard_link("hiscore.cfg", "copy.cfg");
         EXPECT_EQ(Play(Who::Player, ".", {800}).err, "");
         // Reads the record by its second name: a rename over the first would have left the old
         // 100 here and dropped the link count to one.
         EXPECT_EQ(Stored("copy.cfg"), 800u);
         EXPECT_EQ(Look("hiscore.cfg").st_nlink, 2u);
     }},
    {"SymbolicLinkToADeviceAsRoot", true,
     [] {
         // Makes a null device of the test's own, so a save that replaced or changed the node
         // would not touch the one the system uses.
         ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
         fs::create_symlink("null", "hiscore.cfg");
         const RunResult root = Play(Who::Root, ".", {900});
         EXPECT_TRUE(root.ended);
         EXPECT_EQ(root.shown, Shown{0});
         EXPECT_NE(root.err.find("not a regular file (a device)"), std::string::npos) << root.err;
         EXPECT_TRUE(S_ISCHR(Look("null").st_mode));
         EXPECT_EQ(Look("null").st_rdev, makedev(1, 3));
         EXPECT_TRUE(fs::is_symlink("hiscore.cfg"));
     }},
    {"DanglingSymbolicLinkGetsItsTargetMade", false,
     [] {
         fs::create_directories("saves");
         GiveToPlayer("saves");
         fs::create_symlink("saves/new.cfg", "hiscore.cfg");
         // The link's target does not exist yet, so the load shows zero without complaint, and the
         // save must create the target in saves, the one directory here that was given to the
         // player.
         const RunResult player = Play(Who::Player, ".", {1000});
         EXPECT_EQ(player.shown, Shown{0});
         EXPECT_EQ(player.err, "");
         EXPECT_TRUE(fs::is_symlink("hiscore.cfg"));
         EXPECT_EQ(Stored("saves/new.cfg"), 1000u);
         EXPECT_EQ(Look("saves/new.cfg").st_uid, Player().uid);
     }},
    {"FifoNeitherHangsTheLoadNorTakesTheSave", false,
     [] {
         // A plain open of a FIFO waits until another process opens its other end, and none does
         // here. A run that waited would be killed by its alarm and show up as not ended.
         ASSERT_EQ(mkfifo("hiscore.cfg", 0666), 0);
         const RunResult player = Play(Who::Player, ".", {5, 6});
         EXPECT_TRUE(player.ended) << "the run hung or crashed";
         // The second title shows zero again, since the 5 of the first game could not be saved.
         EXPECT_EQ(player.shown, (Shown{0, 0}));
         EXPECT_EQ(Lines(player.err), 1) << "one line for the run's two failed saves: " << player.err;
         EXPECT_NE(player.err.find("hiscore.cfg: the record was not saved: not a regular file (a FIFO)"),
                   std::string::npos) << player.err;
         EXPECT_TRUE(S_ISFIFO(Look("hiscore.cfg").st_mode));
     }},
    {"DirectoryUnderTheRecordsName", false,
     [] {
         fs::create_directory("hiscore.cfg");
         const RunResult player = Play(Who::Player, ".", {5});
         EXPECT_EQ(player.shown, Shown{0});
         EXPECT_NE(player.err.find("not a regular file (a directory)"), std::string::npos) << player.err;
         EXPECT_TRUE(fs::is_directory("hiscore.cfg"));
     }},
    {"UnreadableFileIsNeverSavedOver", false,
     [] {
         WriteFile("hiscore.cfg", store::EncodeHighScore(5000));
         GiveToPlayer("hiscore.cfg");
         // The owner may write but not read. Both 10 and 20 beat the zero on the title, yet the
         // hidden record is 5000, so a save that trusted the zero would destroy the better score.
         fs::permissions("hiscore.cfg", fs::perms::owner_write);
         const RunResult player = Play(Who::Player, ".", {10, 20});
         EXPECT_EQ(player.shown, (Shown{0, 0}));
         // One line for the failed load and one for the refused save; the second game repeats
         // neither.
         EXPECT_EQ(Lines(player.err), 2) << player.err;
         EXPECT_NE(player.err.find("hiscore.cfg: the record file could not be read (Permission denied)"),
                   std::string::npos) << player.err;
         EXPECT_NE(player.err.find("hiscore.cfg: the record was not saved"), std::string::npos) << player.err;
         // Gives the read permission back so that the check can also read the file without root.
         fs::permissions("hiscore.cfg", fs::perms::owner_read, fs::perm_options::add);
         EXPECT_EQ(Stored("hiscore.cfg"), 5000u);
     }},
    {"KilledSaveLeavesATemporaryFileTheNextSaveRemoves", false,
     [] {
         GiveToPlayer(".");
         // Names that only look like a save's temporary file stay.
         const char* const others[] = {"hiscore.cfg.bak", "hiscore.cfg.12.zzzzzz.tmp", "other.cfg.12.abcdef.tmp",
                                       "hiscore.cfg.12.abcdef.tmp.keep"};
         for (const char* name : others) WriteFile(name, "x");
         bool leftover = false;
         // Each pass kills the save one file call later, until a run ends by itself because its
         // save makes fewer calls. The limit of 100 keeps the loop finite if no run ever does.
         for (long at = 1; at < 100; ++at) {
             WriteFile("hiscore.cfg", store::EncodeHighScore(111));
             GiveToPlayer("hiscore.cfg");
             const RunResult killed = Play(Who::Player, ".", {222}, at);
             if (killed.ended) break;  // the save made fewer calls
             const uint32_t value = Stored("hiscore.cfg");
             EXPECT_TRUE(value == 111 || value == 222) << "killed at call " << at << ": " << value;
             // No temporary file means the kill came before it was made or after it was gone, so
             // there is nothing for the next save to remove.
             if (Temporaries().empty()) continue;
             leftover = true;
             // 333 beats both 111 and 222, so this run saves whichever record the kill left.
             EXPECT_EQ(Play(Who::Player, ".", {333}).err, "");
             EXPECT_EQ(Stored("hiscore.cfg"), 333u);
             EXPECT_TRUE(Temporaries().empty()) << "killed at call " << at;
         }
         // Without this the case would also pass if no kill ever left a temporary file and the
         // removal had never been tried.
         EXPECT_TRUE(leftover) << "no kill left a temporary file: the case shows nothing";
         for (const char* name : others) EXPECT_TRUE(fs::exists(name)) << name;
     }},
};

// GoogleTest finds this by its name in the namespace of FileCase and prints the case's name;
// without it a failure would show the raw bytes of the structure.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

// Takes the fresh directory and the cleanup from HighScoreFileTest and adds only the parameter, so
// each case starts in an empty current directory.
class RecordFileCase : public HighScoreFileTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(RecordFileCase, Holds) {
    if (GetParam().needsRoot && !IsRoot()) GTEST_SKIP() << "needs root to set up another user's files";
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordFileCase, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Where the record lives before a save, and where it ends up.
struct Layout {
    const char* name;
    bool hasOld;                           // a record is there before the save
    void (*make)(const std::string& old);  // old: the stored bytes of that record
    // The path of the file that must hold the bytes in the end. It differs from hiscore.cfg when
    // that name is a link, so the checks look at the data and not at the link.
    const char* record;
    bool link;                             // "hiscore.cfg" is a symbolic link
};

// The first two entries are also picked by index in the swap test, which needs hiscore.cfg to be a
// real file at the start, so their places in the list matter.
const Layout kLayouts[] = {
    {"own file: replaced by a rename", true, [](const std::string& old) { WriteFile("hiscore.cfg", old); },
     "hiscore.cfg", false},
    {"hard link: rewritten in place", true,
     [](const std::string& old) {
         WriteFile("real.cfg", old);
         fs::create_hard_link("real.cfg", "hiscore.cfg");
     },
     "real.cfg", false},
    {"no file yet", false, [](const std::string&) {}, "hiscore.cfg", false},
    {"dangling link", false,
     [](const std::string&) {
         fs::create_directory("saves");
         fs::create_symlink("saves/new.cfg", "hiscore.cfg");
     },
     "saves/new.cfg", true},
};

class RecordFileFaults : public HighScoreFileTest {
protected:
    // Empties the directory but keeps it, since it is the current directory of the process.
    void Reset() {
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    }
    // The word "missing" stands for no file, and the failure test uses the same word as its old
    // content, so a record that never existed compares as unchanged. A dangling link counts as
    // missing too.
    static std::string Content(const char* record) { return fs::exists(record) ? ReadFile(record) : "missing"; }
    // A clean save after the faulty one works and leaves no temporary file behind.
    static void SaveCleanly(const Layout& layout) {
        std::string why;
        EXPECT_TRUE(platform::ReplaceSmallFile("hiscore.cfg", store::EncodeHighScore(777), &why)) << why;
        EXPECT_EQ(Stored(layout.record), 777u);
        // A record in the current directory has an empty parent path, which cannot be listed, so
        // "." takes its place; for saves/new.cfg the parent is saves.
        const fs::path dir = fs::path(layout.record).parent_path();
        EXPECT_TRUE(Temporaries(dir.empty() ? "." : dir).empty());
        EXPECT_EQ(fs::is_symlink("hiscore.cfg"), layout.link);
    }
};

// The records before and after: a growing and a shrinking stored form.
const uint32_t kPairs[][2] = {{12345, 0x0A0A0A0A}, {0x0A0A0A0A, 12345}};

TEST_F(RecordFileFaults, AFailureAtAnyFileCallLeavesTheOldRecordOrTheNew) {
    for (const Layout& layout : kLayouts) {
        // 12345 is stored in four bytes and 0x0A0A0A0A in eight, so the two orders cover a file
        // that must grow and one that must shrink.
        for (const auto& pair : kPairs) {
            const std::string old = layout.hasOld ? store::EncodeHighScore(pair[0]) : "missing";
            const std::string next = store::EncodeHighScore(pair[1]);
            long at = 1;
            for (;; ++at) {
                SCOPED_TRACE(std::string(layout.name) + ", call " + std::to_string(at));
                Reset();
                layout.make(old);
                // Set only after the layout is made and for this one save. The count starts at
                // zero, so the fault hits call number at of the save.
                platform::posix::fileFaults = {0, at, false};
                std::string why;
                const bool saved = platform::ReplaceSmallFile("hiscore.cfg", next, &why);
                // Read before the settings are cleared on the next line, which also wipes the
                // count.
                const bool reached = platform::posix::fileFaults.calls >= at;
                platform::posix::fileFaults = {};
                // The save finished before the chosen call, so nothing was made to fail and it
                // must have succeeded. All its calls have now been tried.
                if (!reached) {
                    EXPECT_TRUE(saved) << why;
                    break;
                }
                // A save may still succeed when a call fails, and then the new bytes must be
                // there. If it reports failure, the old state must be whole, or the file still
                // absent.
                EXPECT_EQ(Content(layout.record), saved ? next : old);
                if (!saved) {
                    EXPECT_FALSE(why.empty());
                }
                SaveCleanly(layout);
            }
            // The loop stops at the first call number that was not reached, so a save of nine
            // calls stops at ten and nine is recorded.
            RecordProperty(std::string(layout.name) + ", " + std::to_string(pair[0]) + " to " +
                               std::to_string(pair[1]) + ": file calls",
                           static_cast<int>(at - 1));
        }
    }
}

TEST_F(RecordFileFaults, AKillAtAnyFileCallLeavesTheOldRecordOrTheNew) {
    for (const Layout& layout : kLayouts) {
        for (const auto& pair : kPairs) {
            for (long at = 1;; ++at) {
                SCOPED_TRACE(std::string(layout.name) + ", call " + std::to_string(at));
                Reset();
                layout.make(store::EncodeHighScore(pair[0]));
                // The save runs in a child because the kill ends the whole process; the parent
                // then looks at what is left on disk. The fault settings exist only in the child,
                // so SaveCleanly runs without them.
                const pid_t child = fork();
                if (child == 0) {
                    platform::posix::fileFaults = {0, at, true};
                    std::string why;
                    _exit(platform::ReplaceSmallFile("hiscore.cfg", store::EncodeHighScore(pair[1]), &why) ? 0 : 1);
                }
                int status = 0;
                waitpid(child, &status, 0);
                // A child that was not killed finished its save before call number at, so the new
                // record must be there and the layout is done.
                if (!WIFSIGNALED(status)) {
                    EXPECT_EQ(WEXITSTATUS(status), 0);
                    EXPECT_EQ(Stored(layout.record), pair[1]);
                    break;
                }
                // The reader takes the first four value bytes: new bytes over a longer old
                // record read as the new one.
                if (fs::exists(layout.record)) {
                    // For example, 39 30 00 00 written over the start of the eight bytes of
                    // 0x0A0A0A0A leaves four old bytes behind it, yet still reads as 12345.
                    const uint32_t value = Stored(layout.record);
                    EXPECT_TRUE((layout.hasOld && value == pair[0]) || value == pair[1]) << value;
                    // Fewer than four bytes would mean that the kill left a record cut short or
                    // emptied.
                    EXPECT_GE(ReadFile(layout.record).size(), 4u);
                } else {
                    // After a kill the record may be absent only if there was none before the
                    // save.
                    EXPECT_FALSE(layout.hasOld);
                }
                SaveCleanly(layout);
            }
        }
    }
}

TEST_F(RecordFileFaults, ALoadThatFailsAtAnyCallNeverLetsASaveOverTheRecord) {
    for (long at = 1;; ++at) {
        SCOPED_TRACE("call " + std::to_string(at));
        Reset();
        WriteFile("hiscore.cfg", store::EncodeHighScore(4242));
        ResetRecord();
        platform::posix::fileFaults = {0, at, false};
        testing::internal::CaptureStderr();
        Record().Load();
        const bool reached = platform::posix::fileFaults.calls >= at;
        platform::posix::fileFaults = {};
        const uint32_t loaded = Record().Best();
        Record().Save(9999);
        const std::string err = testing::internal::GetCapturedStderr();
        if (loaded == 4242) {
            EXPECT_EQ(Stored("hiscore.cfg"), 9999u);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(loaded, 0u);
            EXPECT_EQ(Stored("hiscore.cfg"), 4242u);
            EXPECT_NE(err.find("could not be read"), std::string::npos) << err;
        }
        if (!reached) break;
    }
}

// Another program swaps the file for a link to a victim, or for a FIFO, at each call of a save
// in turn: the save never writes through what was swapped in.
long swapAt = 0;
// The hook in the test below captures nothing, so it takes the call number and the kind of swap
// from these two variables.
const char* swapFor = "";

TEST_F(RecordFileFaults, AFileSwappedDuringTheSaveIsNeverWrittenThrough) {
    for (const char* kind : {"link", "fifo"}) {
        // Only layouts in which hiscore.cfg is a real file at the start take part, since the hook
        // has to rename one away.
        for (const Layout& layout : {kLayouts[0], kLayouts[1]}) {
            // The first call looks the name up: a link found there is the player's own.
            for (long at = 2; at < 100; ++at) {
                SCOPED_TRACE(std::string(layout.name) + ", " + kind + " at call " + std::to_string(at));
                Reset();
                WriteFile("victim.cfg", "keep");
                layout.make(store::EncodeHighScore(100));
                swapAt = at;
                swapFor = kind;
                platform::posix::fileFaults = {};
                platform::posix::fileFaults.atCall = [](long call) {
                    if (call != swapAt) return;
                    // The original is moved and not deleted, so a descriptor the save already
                    // holds still leads to it, while the name leads to what was swapped in.
                    fs::rename("hiscore.cfg", "moved.cfg");
                    if (swapFor == std::string("link")) {
                        fs::create_symlink("victim.cfg", "hiscore.cfg");
                    } else {
                        mkfifo("hiscore.cfg", 0666);
                    }
                };
                std::string why;
                // The result is not checked, as a save may rightly fail or succeed after a swap.
                // What counts is that it returns, which a blocking open of the FIFO would prevent,
                // and that the victim keeps its bytes.
                platform::ReplaceSmallFile("hiscore.cfg", store::EncodeHighScore(200), &why);
                const bool reached = platform::posix::fileFaults.calls >= at;
                platform::posix::fileFaults = {};
                EXPECT_EQ(ReadFile("victim.cfg"), "keep");
                // The save ended before call number at, so the swap never happened and later
                // numbers would not bring one either.
                if (!reached) break;
            }
        }
    }
}

}  // namespace
