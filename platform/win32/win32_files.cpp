// Small files on Windows: the record and the settings, through the kernel's file calls, and the
// user's data directory. A save leaves the old content or the new one: a complete file beside
// the old one takes its name, or, where that would change the file (a link, several names, a
// folder that refuses new files), the file is rewritten in place in an order that is safe at
// every step.
#include <windows.h>

#include <algorithm>

#include "platform/common/safe_save.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace platform {

namespace {

std::string Reason(DWORD error) {
    char text[256] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   error, 0, text, sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    if (reason.empty()) reason = "error " + std::to_string(error);
    return reason;
}

// Writes bytes at offset 0.
bool WriteAll(HANDLE file, const std::string& bytes) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr) ||
            n == 0) {
            return false;
        }
        done += n;
    }
    return true;
}

bool SetLength(HANDLE file, size_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// The folder part of a path, with its separator ("" for the current directory).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes the temporary files of earlier saves beside the file (platform/common/safe_save.h
// names them). One that a save in another process is still writing is open without sharing,
// so it stays.
void RemoveLeftovers(const std::string& path) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((path + ".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    do {
        if (safe_save::TemporaryOwner(found.cFileName, name) != 0) DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The safe replacement: a complete file beside the old one takes its name. False when it
// could not be done; the name is then untouched.
bool ReplaceByMove(const std::string& path, const std::string& bytes, DWORD* error) {
    const std::string temp = safe_save::TemporaryName(path, GetCurrentProcessId(), GetTickCount());
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
    *error = GetLastError();
    CloseHandle(file);
    if (written && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    if (written) *error = GetLastError();
    DeleteFileA(temp.c_str());
    return false;
}

// The open file as the rewrite in place (platform/common/safe_save.h) wants it.
struct OpenFile {
    HANDLE handle;
    int64_t Read(char* buffer, size_t size) {
        LARGE_INTEGER start{};
        DWORD n = 0;
        const bool read = SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
                          ReadFile(handle, buffer, static_cast<DWORD>(size), &n, nullptr);
        return read ? static_cast<int64_t>(n) : -1;
    }
    bool SetLength(uint64_t length) { return platform::SetLength(handle, static_cast<size_t>(length)); }
    bool Write(const std::string& bytes) { return WriteAll(handle, bytes); }
    bool Flush() { return FlushFileBuffers(handle) != 0; }
    std::string Reason() { return platform::Reason(GetLastError()); }
};

// The rewrite in place, for a file a move would change (a link, a file with several names,
// one the folder will not let us replace).
bool RewriteInPlace(const std::string& path, bool createTarget, const std::string& bytes, std::string* why) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD disposition = createTarget ? OPEN_ALWAYS : OPEN_EXISTING;
    bool readable = true;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        readable = false;
        file = CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        *why = Reason(GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        *why = "not a regular file";
        CloseHandle(file);
        return false;
    }
    OpenFile open{file};
    const bool ok = safe_save::RewriteInPlace(open, static_cast<uint64_t>(size.QuadPart), readable, bytes, why);
    CloseHandle(file);
    return ok;
}

}  // namespace

FileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* why) {
    bytes->clear();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *why = "not a file";  // not one of ours to read
        return FileRead::Missing;
    }
    // Shared every way: other programs may read or write the record meanwhile.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileRead::Missing;
        *why = Reason(error);
        return FileRead::Unreadable;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe or a device is no file of ours
        CloseHandle(file);
        *why = "not a file";
        return FileRead::Missing;
    }
    // The buffer is the file's own size and one byte more (to see it grow), never the whole
    // limit: a replay's limit is 16 MiB, and zero-filling it cost more than reading the file.
    LARGE_INTEGER size{};
    const size_t known = GetFileSizeEx(file, &size) ? static_cast<size_t>(size.QuadPart) : 0;
    size_t room = std::min(maxBytes, known + 1);
    bytes->resize(room);
    size_t got = 0;
    while (got < maxBytes) {
        if (got == room) {  // it grew while read
            room = std::min(maxBytes, 2 * room);
            bytes->resize(room);
        }
        DWORD n = 0;
        if (!ReadFile(file, &(*bytes)[got], static_cast<DWORD>(room - got), &n, nullptr)) {
            *why = Reason(GetLastError());
            CloseHandle(file);
            bytes->clear();
            return FileRead::Unreadable;
        }
        if (n == 0) break;
        got += n;
    }
    CloseHandle(file);
    bytes->resize(got);
    return FileRead::Ok;
}

bool ReplaceSmallFile(const std::string& path, const std::string& bytes, std::string* why) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) {
        *why = Reason(GetLastError());
        return false;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *why = "not a regular file (a directory)";
        return false;
    }
    // A record the player froze with the read-only attribute stays frozen.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        *why = "the file is read-only";
        return false;
    }
    RemoveLeftovers(path);
    // A link stays a link and every name of the file keeps it: those are written in place.
    const bool link = exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    bool shared = false;
    if (exists && !link) {
        HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        shared = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    DWORD error = 0;
    if (!link && !shared && ReplaceByMove(path, bytes, &error)) return true;
    if (!exists) {
        *why = Reason(error);
        return false;
    }
    return RewriteInPlace(path, link, bytes, why);
}

std::string UserDataDirectory(const char* name) {
    // The roaming application data folder, as the shell names it for this user.
    char buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("APPDATA", buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return "";
    return JoinPath(std::string(buffer, n), name);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    return directory + (last == '\\' || last == '/' ? "" : "\\") + name;
}

std::string AbsolutePath(const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n == 0 || n >= sizeof buffer ? path : std::string(buffer, n);
}

bool MakeDirectories(const std::string& path, std::string* why) {
    // Each level in turn. A level that cannot be made (the drive "C:", a share's server, a
    // folder that is there already) only matters if the whole path is not a folder at the end.
    DWORD error = ERROR_SUCCESS;
    for (size_t end = path.find_first_of("\\/", 1);; end = path.find_first_of("\\/", end + 1)) {
        if (!CreateDirectoryA(path.substr(0, end).c_str(), nullptr)) error = GetLastError();
        if (end == std::string::npos) break;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *why = path + ": " + (error == ERROR_SUCCESS || error == ERROR_ALREADY_EXISTS ? "not a folder" : Reason(error));
        return false;
    }
    return true;
}

std::vector<std::string> FileNames(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(JoinPath(directory.empty() ? "." : directory, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool RemoveFile(const std::string& path, std::string* why) {
    if (DeleteFileA(path.c_str())) return true;
    *why = path + ": " + Reason(GetLastError());
    return false;
}

void UseStartingConsole() {
    // A windowed program has no console: cmd.exe shows its answers only once it joins the
    // console it was started from. A stream redirected to a file or a pipe is left alone.
    const bool outFree = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN;
    const bool errFree = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN;
    if ((!outFree && !errFree) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (outFree) std::freopen("CONOUT$", "w", stdout);
    if (errFree) std::freopen("CONOUT$", "w", stderr);
}

int64_t UtcSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);  // 100 ns steps since 1601-01-01 UTC
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000u) - INT64_C(11644473600);
}

std::string LocalTimeText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

}  // namespace platform
