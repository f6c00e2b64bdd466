// The user's data directory on POSIX systems, as the XDG base directory rules place it, and
// the paths around it.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {

namespace {

// $HOME, else the password database's entry (a service started without HOME).
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

std::string UserDataDirectory(const char* name) {
    // A relative XDG_DATA_HOME is invalid and ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/" + name;
    const std::string home = HomeDirectory();
    if (home.empty()) return "";
    return JoinPath(home, ".local/share/") + name;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory + (directory.back() == '/' ? "" : "/") + name;
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) return path;
    return JoinPath(buffer, path);
}

bool MakeDirectories(const std::string& path, std::string* why) {
    // Each level in turn, new ones private to the user as the XDG rules ask. A level that
    // cannot be made (one that is there already) only matters if the whole path is not a
    // directory at the end; then the first real failure is the reason (the levels below it
    // only fail for want of it).
    int error = 0;
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        if (mkdir(path.substr(0, end).c_str(), 0700) != 0 && errno != EEXIST && error == 0) error = errno;
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *why = path + ": " + (error == 0 ? "not a directory" : std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace platform
