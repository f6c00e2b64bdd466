// Small files in the browser: each one is an entry of the page's localStorage, named by its
// path, holding its bytes as hex text ("09000000" for a record of 9). The storage belongs to
// the page's origin, so it is the player's data directory already: it has no folders.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

extern "C" {
// platform/web/web_page.js
int kd_web_storage_get(const char* name, char* buffer, int capacity);
int kd_web_storage_set(const char* name, const char* value);
int kd_web_storage_set_aside(const char* name);
int kd_web_storage_remove(const char* name);
int kd_web_storage_names(const char* prefix, char* buffer, int capacity);
int kd_web_local_time(char* buffer, int capacity);
}

namespace platform {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

FileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes,
                       std::string* why) {
    // Two digits a byte, and the terminating zero.
    std::string text(2 * maxBytes + 1, '\0');
    const int length = kd_web_storage_get(path.c_str(), &text[0], static_cast<int>(text.size()));
    if (length == -1) return FileRead::Missing;
    if (length < 0) {
        *why = "the page may not read its storage";
        return FileRead::Unreadable;
    }
    text.resize(std::min(static_cast<size_t>(length), 2 * maxBytes));
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            // Not what a save ever stores: corrupt, not unreadable. Kept aside, it no longer
            // stops the next save.
            if (kd_web_storage_set_aside(path.c_str()) == 0) {
                *why = "the stored value is not hex text, and the page may not store";
                return FileRead::Unreadable;
            }
            std::fprintf(stderr, "kippeldash: %s: the stored value is not hex text; kept aside as %s.bad\n",
                         path.c_str(), path.c_str());
            bytes->clear();
            return FileRead::Missing;
        }
        bytes->push_back(static_cast<char>(high * 16 + low));
    }
    return FileRead::Ok;
}

bool ReplaceSmallFile(const std::string& path, const std::string& bytes, std::string* why) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    // One setItem: the entry holds the old value or the new one, never part of it.
    if (kd_web_storage_set(path.c_str(), text.c_str()) != 0) return true;
    *why = "the page may not store (private browsing, or its storage is full)";
    return false;
}

// One page plays at a time: there is no other game to wait for.
// One page, one thread: nothing to wait for.
bool SmallFileLock::Take(const std::string&, uint32_t, std::string*) {
    held_ = true;
    return true;
}
void SmallFileLock::Release() {
    handle_ = 0;  // one page, one player: nothing to let go
    held_ = false;
}

std::string UserDataDirectory(const char*) { return ""; }

bool MakeDirectories(const std::string&, std::string*) { return true; }

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory + (directory.back() == '/' ? "" : "/") + name;
}

std::string AbsolutePath(const std::string& path) { return path; }

// The page's storage has no folders: the files of a "directory" are the entries named after it.
std::vector<std::string> FileNames(const std::string& directory) {
    const std::string prefix = directory.empty() ? "" : JoinPath(directory, "");
    std::string list(1 << 16, '\0');
    const int length = kd_web_storage_names(prefix.c_str(), &list[0], static_cast<int>(list.size()));
    std::vector<std::string> names;
    if (length <= 0) return names;
    list.resize(std::min(static_cast<size_t>(length), list.size() - 1));
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        // Entries further down ("replays/x/y") are no files of this directory.
        if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
        start = end + 1;
    }
    return names;
}

bool RemoveFile(const std::string& path, std::string* why) {
    if (kd_web_storage_remove(path.c_str()) != 0) return true;
    *why = "the page may not change its storage";
    return false;
}

void UseStartingConsole() {}

// Emscripten's time() is the page's Date.now().
int64_t UtcSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::string LocalTimeText() {
    char text[32] = "";
    if (kd_web_local_time(text, sizeof text) <= 0) return "00000000-000000";
    return text;
}

}  // namespace platform
