// Small files on POSIX systems: the record and the settings.
//
// A save never leaves a torn file and never changes what the file is: its owner, group,
// permissions, links and type stay. A regular file that only the player's own rename can
// replace without changing any of that (the player owns it, it has one name, the directory
// takes a new file) goes through a temporary file beside it; any other regular file the
// player may write is rewritten in place, in an order that leaves the old bytes or the new
// ones at every step. Nothing that is not a regular file is ever opened for writing.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/common/safe_save.h"
#include "platform/files.h"
#include "platform/posix/file_faults.h"  // only with KD_FILE_FAULTS

namespace platform {

namespace {

#ifdef KD_FILE_FAULTS
using posix::Faulted;
#else
// The shipped programs' file calls are the system's own. The record's tests build these files
// again with a fault seam at every call (file_faults.h).
constexpr bool Faulted() { return false; }
#endif

// The file calls, each behind the fault check.
int OpenAt(int dir, const char* name, int flags, mode_t mode = 0) {
    return Faulted() ? -1 : openat(dir, name, flags | O_CLOEXEC, mode);
}
int StatAt(int dir, const char* name, struct stat* info) {
    return Faulted() ? -1 : fstatat(dir, name, info, AT_SYMLINK_NOFOLLOW);
}
int Stat(int fd, struct stat* info) { return Faulted() ? -1 : fstat(fd, info); }
ssize_t ReadLink(const char* name, char* buffer, size_t size) {
    return Faulted() ? -1 : readlink(name, buffer, size);
}
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) {
    return Faulted() ? -1 : pread(fd, buffer, size, offset);
}
// An injected failure writes half the bytes first, as a disk that fills up part-way does.
ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) {
    if (Faulted()) {
        const int error = errno;
        if (size > 1 && pwrite(fd, data, size / 2, offset) < 0) return -1;
        errno = error;
        return -1;
    }
    return pwrite(fd, data, size, offset);
}
int Truncate(int fd, off_t length) { return Faulted() ? -1 : ftruncate(fd, length); }
int Flush(int fd) { return Faulted() ? -1 : fsync(fd); }
int ChangeMode(int fd, mode_t mode) { return Faulted() ? -1 : fchmod(fd, mode); }
int ChangeOwner(int fd, uid_t owner, gid_t group) { return Faulted() ? -1 : fchown(fd, owner, group); }
int RenameAt(int dir, const char* from, const char* to) {
    return Faulted() ? -1 : renameat(dir, from, dir, to);
}
int UnlinkAt(int dir, const char* name) { return Faulted() ? -1 : unlinkat(dir, name, 0); }
// An injected failure still closes the descriptor.
int Close(int fd) {
    const bool faulted = Faulted();
    const int result = close(fd);
    if (faulted) errno = EIO;
    return faulted ? -1 : result;
}

std::string Reason(int error) { return std::strerror(error); }

// "name: reason", the name left out when it is the one the caller asked for.
std::string Why(const std::string& asked, const std::string& name, const std::string& reason) {
    return name == asked ? reason : name + ": " + reason;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A directory kept open so that every later call names the same one.
struct Directory {
    int fd = -1;
    ~Directory() {
        if (fd >= 0) Close(fd);
    }
};

// The name that receives the content: symbolic links followed to their end, dangling or not,
// so that a link stays a link. False with *error (an errno) for a loop or a failed lookup.
bool FollowLinks(std::string name, std::string* target, int* error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (StatAt(AT_FDCWD, name.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                *error = errno;
                return false;
            }
            *target = name;  // nothing there yet: the save creates it
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            *target = name;
            return true;
        }
        char link[4096];
        const ssize_t n = ReadLink(name.c_str(), link, sizeof link - 1);
        if (n <= 0) {
            *error = n < 0 ? errno : ENOENT;
            return false;
        }
        const std::string to(link, static_cast<size_t>(n));
        const size_t slash = name.rfind('/');
        name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
    }
    *error = ELOOP;
    return false;
}

// Removes what an interrupted save left beside the file: temporary files whose process has
// ended (or is this one: saves never overlap in it), or that are older than any save takes
// (the process number may have been reused).
void RemoveLeftovers(int dir, const std::string& base) {
    const int fd = OpenAt(dir, ".", O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        Close(fd);
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const long pid = static_cast<long>(safe_save::TemporaryOwner(name, base));
        if (pid == 0) continue;
        struct stat info {};
        if (StatAt(dir, name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const bool ended =
            pid == static_cast<long>(getpid()) || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (ended || now - info.st_mtime > 60) UnlinkAt(dir, name.c_str());
    }
    closedir(listing);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = WriteAt(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The safe replacement: the content goes to a new file beside the old one, which takes the
// name only once it is complete and on the disk. `old` is the file it replaces, or null when
// there is none, in which case the file belongs to the directory's owner when root makes it.
// False with *error when the file could not be replaced this way; the name is then untouched.
bool ReplaceByRename(int dir, const std::string& base, const struct stat* old, const std::string& bytes,
                     int* error) {
    const auto salt = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string temp;
    int fd = -1;
    for (unsigned long attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = safe_save::TemporaryName(base, static_cast<unsigned long>(getpid()), salt + attempt * 7919);
        fd = OpenAt(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    struct stat made {};
    ok = ok && Stat(fd, &made) == 0;
    if (ok && old != nullptr) {
        // The same group (the owner is already the same), then the same permissions: a
        // change of group clears the set-id bits.
        ok = (made.st_gid == old->st_gid || ChangeOwner(fd, static_cast<uid_t>(-1), old->st_gid) == 0) &&
             ChangeMode(fd, old->st_mode & 07777) == 0;
    } else if (ok && geteuid() == 0) {
        // Root playing once in a player's directory must not leave a file the player cannot
        // write: a new record belongs to the directory's owner.
        struct stat owner {};
        ok = Stat(dir, &owner) == 0 &&
             (owner.st_uid == made.st_uid || ChangeOwner(fd, owner.st_uid, owner.st_gid) == 0);
    }
    ok = ok && Flush(fd) == 0;
    if (!ok) *error = errno;
    Close(fd);  // the flush has said whether the bytes are on the disk
    if (ok && RenameAt(dir, temp.c_str(), base.c_str()) == 0) {
        Flush(dir);  // the rename itself on the disk; the content is already there either way
        return true;
    }
    if (ok) *error = errno;
    UnlinkAt(dir, temp.c_str());
    return false;
}

// The open file as the rewrite in place (platform/common/safe_save.h) wants it.
struct OpenFile {
    int fd;
    int64_t Read(char* buffer, size_t size) { return ReadAt(fd, buffer, size, 0); }
    bool SetLength(uint64_t length) { return Truncate(fd, static_cast<off_t>(length)) == 0; }
    bool Write(const std::string& bytes) { return WriteAll(fd, bytes); }
    bool Flush() { return platform::Flush(fd) == 0; }
    std::string Reason() { return platform::Reason(errno); }
};

// The rewrite in place, through the name seen: only when it still leads to the regular file
// that was looked at.
bool RewriteInPlace(int dir, const std::string& base, const struct stat& seen, const std::string& bytes,
                    std::string* why) {
    bool readable = true;
    int fd = OpenAt(dir, base.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = OpenAt(dir, base.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    }
    if (fd < 0) {
        *why = errno == ELOOP ? "it turned into a symbolic link during the save" : Reason(errno);
        return false;
    }
    struct stat info {};
    const bool looked = Stat(fd, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode) || !SameFile(info, seen)) {
        // The name now leads elsewhere: nothing is written through it.
        *why = looked ? "it was replaced by another file during the save" : Reason(errno);
        Close(fd);
        return false;
    }
    OpenFile file{fd};
    const bool ok = safe_save::RewriteInPlace(file, static_cast<uint64_t>(info.st_size), readable, bytes, why);
    Close(fd);  // the flush has said whether the bytes are on the disk
    return ok;
}

}  // namespace

FileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* why) {
    bytes->clear();
    // Only a regular file is opened, and without waiting: a FIFO or a device under the name
    // can neither hang the game nor be set off by it.
    struct stat info {};
    if (Faulted() || stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
        *why = Reason(errno);
        return FileRead::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {  // not a file of ours to read
        *why = "not a file";
        return FileRead::Missing;
    }
    const int fd = OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return FileRead::Missing;
        *why = Reason(errno);
        return FileRead::Unreadable;
    }
    if (Stat(fd, &info) != 0) {
        *why = Reason(errno);
        Close(fd);
        return FileRead::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {  // swapped in after the look
        Close(fd);
        *why = "not a file";
        return FileRead::Missing;
    }
    // The buffer is the file's own size and one byte more (to see it grow), never the whole
    // limit: a replay's limit is 16 MiB, and zero-filling it cost more than reading the file.
    size_t room = std::min(maxBytes, static_cast<size_t>(info.st_size) + 1);
    bytes->resize(room);
    size_t got = 0;
    while (got < maxBytes) {
        if (got == room) {  // it grew while read
            room = std::min(maxBytes, 2 * room);
            bytes->resize(room);
        }
        const ssize_t n = ReadAt(fd, &(*bytes)[got], room - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = Reason(errno);
            Close(fd);
            bytes->clear();
            return FileRead::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    Close(fd);
    bytes->resize(got);
    return FileRead::Ok;
}

bool ReplaceSmallFile(const std::string& path, const std::string& bytes, std::string* why) {
    // A file size limit (ulimit -f) would end the game with SIGXFSZ in the middle of a save;
    // ignored, the write fails with EFBIG and the save says so.
    signal(SIGXFSZ, SIG_IGN);
    std::string target;
    int error = 0;
    if (!FollowLinks(path, &target, &error)) {
        *why = Reason(error);
        return false;
    }
    const size_t slash = target.rfind('/');
    const std::string dirName = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    Directory dir;
    dir.fd = OpenAt(AT_FDCWD, dirName.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir.fd < 0 || base.empty()) {
        *why = Why(path, dirName, Reason(base.empty() ? EISDIR : errno));
        return false;
    }
    RemoveLeftovers(dir.fd, base);

    struct stat info {};
    if (StatAt(dir.fd, base.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            *why = Why(path, target, Reason(errno));
            return false;
        }
        if (ReplaceByRename(dir.fd, base, nullptr, bytes, &error)) return true;
        *why = Why(path, target, Reason(error));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        *why = Why(path, target, "it turned into a symbolic link during the save");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = Why(path, target, std::string("not a regular file (") + KindOf(info.st_mode) + ")");
        return false;
    }
    // A record the player froze by taking away every write permission stays frozen, even for root.
    if ((info.st_mode & 0222) == 0) {
        *why = Why(path, target, "the file is read-only");
        return false;
    }
    if (info.st_uid == geteuid() && info.st_nlink == 1 && (info.st_mode & S_IWUSR) != 0 &&
        ReplaceByRename(dir.fd, base, &info, bytes, &error)) {
        return true;
    }
    if (!RewriteInPlace(dir.fd, base, info, bytes, why)) {
        *why = Why(path, target, *why);
        return false;
    }
    return true;
}

}  // namespace platform
