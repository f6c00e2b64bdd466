// Small files on POSIX systems: the record and the settings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// The file that receives the content: a symbolic link is followed so that it stays a link.
fs::path Target(const std::string& path) {
    std::error_code ec;
    const fs::path name(path);
    if (!fs::is_symlink(fs::symlink_status(name, ec))) return name;
    const fs::path target = fs::weakly_canonical(name, ec);
    return ec ? name : target;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A file marked read-only is left alone, as writing it in place would fail.
bool IsReadOnly(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return false;
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & write) == fs::perms::none || access(path.c_str(), W_OK) != 0;
}

// Makes a rename itself durable.
void FlushDirectory(const fs::path& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

FileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes,
                       std::string* why) {
    bytes->clear();
    // Non-blocking, so that a FIFO under the name cannot hang the game.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
        *why = Reason(errno);
        return FileRead::Unreadable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FileRead::Missing;  // not a file of ours to read
    }
    bytes->resize(maxBytes);
    size_t got = 0;
    while (got < maxBytes) {
        const ssize_t n = read(fd, &(*bytes)[got], maxBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = Reason(errno);
            close(fd);
            bytes->clear();
            return FileRead::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes->resize(got);
    return FileRead::Ok;
}

bool ReplaceSmallFile(const std::string& path, const std::string& bytes, std::string* why) {
    const fs::path target = Target(path);
    if (IsReadOnly(target)) {
        *why = "the file is read-only";
        return false;
    }
    // A fresh file beside the old one, so that the rename stays on one file system.
    const fs::path dir = target.parent_path();
    const auto salt = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%llx.tmp", static_cast<long>(getpid()),
                      (salt + attempt) & 0xFFFFFFull);
        temp = dir / (target.filename().string() + suffix);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *why = Reason(errno);
        return false;
    }
    std::error_code ec;
    // The replacement keeps the permissions the player gave the old file.
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);

    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int error = errno;
    const bool closed = close(fd) == 0;
    if (written && closed) {
        fs::rename(temp, target, ec);
        if (!ec) {
            FlushDirectory(dir);
            return true;
        }
        *why = ec.message();
    } else {
        *why = Reason(error);
    }
    fs::remove(temp, ec);
    return false;
}

}  // namespace platform
