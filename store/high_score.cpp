#include "store/high_score.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace store {

uint32_t highScore = 0;

std::string EncodeHighScore(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        const char byte = static_cast<char>((value >> (8 * i)) & 0xFF);
        if (byte == '\n') out += '\r';
        out += byte;
    }
    return out;
}

uint32_t DecodeHighScore(const std::string& stored, uint32_t previous) {
    uint32_t value = previous;
    size_t pos = 0;
    for (int k = 0; k < 4 && pos < stored.size(); ++k) {
        uint8_t byte = static_cast<uint8_t>(stored[pos]);
        // Only a 0x0D that stands before 0x0A is the first half of a stored line end.
        if (byte == 0x0D && pos + 1 < stored.size() && stored[pos + 1] == '\n') {
            byte = 0x0A;
            pos += 2;
        } else {
            pos += 1;
        }
        value = (value & ~(0xFFu << (8 * k))) | (static_cast<uint32_t>(byte) << (8 * k));
    }
    return value;
}

void LoadHighScore() {
    std::ifstream in(kHighScoreFile, std::ios::binary);
    if (!in) {
        highScore = 0;
        return;
    }
    // Four value bytes take at most eight stored bytes; one more shows whether a final
    // 0x0D starts a pair.
    char buffer[9];
    in.read(buffer, sizeof buffer);
    highScore = DecodeHighScore(std::string(buffer, static_cast<size_t>(in.gcount())), highScore);
}

namespace {

// The file that receives the record: a symbolic link is followed so that it stays a link.
fs::path RecordPath() {
    std::error_code ec;
    fs::path name(kHighScoreFile);
    if (!fs::is_symlink(fs::symlink_status(name, ec))) return name;
    fs::path target = fs::weakly_canonical(name, ec);
    return ec ? name : target;
}

// A record file marked read-only is left alone, as opening it for writing would fail.
bool IsReadOnly(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return false;
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & write) == fs::perms::none) return true;
    std::ofstream probe(path, std::ios::binary | std::ios::app);  // opens, changes nothing
    return !probe;
}

#ifdef _WIN32
int OpenNew(const char* name) {
    return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const char* data, size_t size) { return _write(fd, data, static_cast<unsigned>(size)); }
bool FlushToDisk(int fd) { return _commit(fd) == 0; }
int CloseFile(int fd) { return _close(fd); }
long ProcessId() { return _getpid(); }
void FlushDirectory(const fs::path&) {}
#else
int OpenNew(const char* name) { return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
int WriteSome(int fd, const char* data, size_t size) { return static_cast<int>(write(fd, data, size)); }
bool FlushToDisk(int fd) { return fsync(fd) == 0; }
int CloseFile(int fd) { return close(fd); }
long ProcessId() { return static_cast<long>(getpid()); }
// Makes the rename itself durable.
void FlushDirectory(const fs::path& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}
#endif

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = WriteSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void SaveHighScore() {
    const fs::path target = RecordPath();
    if (IsReadOnly(target)) return;

    // A fresh file beside the record, so that the rename stays on one file system.
    const fs::path dir = target.parent_path();
    const auto salt = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%llx.tmp", ProcessId(), (salt + attempt) & 0xFFFFFFull);
        temp = dir / (target.filename().string() + suffix);
        fd = OpenNew(temp.string().c_str());
        if (fd < 0 && errno != EEXIST) return;  // the directory takes no new file
    }
    if (fd < 0) return;
    std::error_code ec;
    // The replacement keeps the permissions the player gave the old file.
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);

    const bool written = WriteAll(fd, EncodeHighScore(highScore)) && FlushToDisk(fd);
    const bool closed = CloseFile(fd) == 0;
    if (written && closed) {
        fs::rename(temp, target, ec);
        if (!ec) {
            FlushDirectory(dir);
            return;
        }
    }
    fs::remove(temp, ec);
}

}  // namespace store
