// Small files on Windows: the record and the settings, through the kernel's file calls, and the
// user's data directory.
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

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

bool WriteAll(HANDLE file, const std::string& bytes) {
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

}  // namespace

FileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* why) {
    bytes->clear();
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
        return FileRead::Missing;
    }
    bytes->resize(maxBytes);
    size_t got = 0;
    while (got < maxBytes) {
        DWORD n = 0;
        if (!ReadFile(file, &(*bytes)[got], static_cast<DWORD>(maxBytes - got), &n, nullptr)) {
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
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        *why = "the file is read-only";
        return false;
    }
    // The new content goes to a file beside the old one and takes its name only once it is
    // complete and on the disk.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()));
    const std::string temp = path + suffix;
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = Reason(GetLastError());
        return false;
    }
    const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (written && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    *why = Reason(written ? GetLastError() : error);
    DeleteFileA(temp.c_str());
    return false;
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

}  // namespace platform
