// The small files' lock on POSIX systems: flock on the directory that holds the file. A lock on
// the file itself would not do, as a save replaces the file by a new one; the directory stays,
// and the lock leaves nothing behind in it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/files.h"

namespace platform {

bool SmallFileLock::Take(const std::string& path, uint32_t waitMs, std::string* why) {
    Release();
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *why = directory + ": " + std::strerror(errno);
        return false;
    }
    // Real time, not the game's clock: the headless runner's clock stands still here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Each lock opens the directory anew: flock holds per open file, so a second lock on
        // the same directory waits for the first even in this process.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            held_ = true;
            return true;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            *why = std::strerror(error);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            *why = "another process has held it for " + std::to_string(waitMs) + " ms";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fd);
    return false;
}

void SmallFileLock::Release() {
    if (!held_) return;
    close(static_cast<int>(handle_));  // closing the descriptor lets the lock go
    held_ = false;
}

}  // namespace platform
