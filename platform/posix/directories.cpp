// A directory's files and the local time, for files kept by date (the replays).
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/files.h"

namespace platform {

std::vector<std::string> FileNames(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool RemoveFile(const std::string& path, std::string* why) {
    if (unlink(path.c_str()) == 0) return true;
    *why = path + ": " + std::strerror(errno);
    return false;
}

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0) {
        return "00000000-000000";
    }
    return text;
}

int64_t UtcSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// A POSIX program started from a terminal writes to it already.
void UseStartingConsole() {}

}  // namespace platform
