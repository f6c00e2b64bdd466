// The game itself as a process, on SDL's dummy video driver: how the stop signals end it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The signals the process catches, from /proc; 0 when it cannot be told.
uint64_t Caught(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The mask follows the seven characters of "SigCgt:" as hexadecimal; strtoull skips the
        // tab between them.
        if (line.rfind("SigCgt:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
    }
    return 0;
}

// Signal 1 is bit 0 of the mask, so SIGTERM, 15 on Linux, is bit 14, or 0x4000.
constexpr uint64_t Bit(int signal) { return uint64_t{1} << (signal - 1); }

class GameProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kd_game_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Starts the game with SIGHUP ignored if asked (as nohup does), and waits until it has
    // its own handlers in place.
    void Start(bool hangupIgnored) {
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // Whatever the test inherited (nohup, a script's background job): the game starts
            // with the stop signals at their defaults unless a hang-up is to be ignored.
            for (const int stop : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(stop, SIG_DFL);
            if (hangupIgnored) signal(SIGHUP, SIG_IGN);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(KD_GAME, KD_GAME, "--data-dir", dir_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && (Caught(pid_) & Bit(SIGTERM)) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(Caught(pid_) & Bit(SIGTERM), 0u) << "the game never caught SIGTERM";
    }
    // The status once it ends, within five seconds; -1 if it does not.
    int End() {
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    fs::path dir_;
    pid_t pid_ = 0;
};

TEST_F(GameProcessTest, AStopSignalEndsTheGameAsThatSignalEndsAProgram) {
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        Start(false);
        ASSERT_EQ(kill(pid_, stop), 0);
        const int status = End();
        ASSERT_NE(status, -1) << "still running after signal " << stop;
        // The game must die of the signal itself: an exit code of 143 for SIGTERM looks the same
        // in a shell, which reports 128 + 15, but fails here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop)
            << "signal " << stop << ": " << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                                                              : "ended by signal " + std::to_string(WTERMSIG(status)));
    }
}

TEST_F(GameProcessTest, UnderNohupAHangUpIsIgnored) {
    Start(true);
    EXPECT_EQ(Caught(pid_) & Bit(SIGHUP), 0u);
    ASSERT_EQ(kill(pid_, SIGHUP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    // With WNOHANG, 0 means the child is still running; its process number would mean it had
    // ended.
    EXPECT_EQ(waitpid(pid_, &status, WNOHANG), 0) << "the hang-up ended the game";
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    status = End();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
