#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The executable's own resources, small files replaced whole, their lock, and the folders
// they live in; and the console a windowless answer is written to.
namespace platform {

// The executable's own resources: a bitmap by name as the packed DIB a Windows bitmap
// resource holds (no file header), the icon by id as the bytes of a .ico file. Empty when
// absent. The bytes live as long as the program.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
Bytes BitmapResource(const char* name);
Bytes IconResource(int id);

// Small files such as the record: read whole, replaced whole.
enum class FileRead {
    Ok,          // *bytes holds the file's first maxBytes bytes
    Missing,     // no such file; *why is "not a file" where a folder, a pipe or a device has the name
    Unreadable,  // it is there but cannot be read; *why says why
};
// Never blocks: a FIFO or a device is not opened for reading.
FileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes,
                       std::string* why);
// Writes bytes as the file's whole content so that the file holds either the old content
// or the new one, whatever fails. False with *why when nothing could be written.
bool ReplaceSmallFile(const std::string& path, const std::string& bytes, std::string* why);

// An advisory lock for a read-then-replace of the small file at path that must not interleave
// with another's (two games sharing one record): every holder of a lock on the same path
// waits for the others, in this process as in another. Each lock is an object of its own,
// held from Take until Release or its end; two on two paths never touch each other.
class SmallFileLock {
public:
    SmallFileLock() = default;
    ~SmallFileLock() { Release(); }
    SmallFileLock(const SmallFileLock&) = delete;
    SmallFileLock& operator=(const SmallFileLock&) = delete;

    // Waits up to waitMs for a holder that has it; false with *why when it cannot be had in
    // that time or the file system keeps no locks. A lock already held is let go first.
    bool Take(const std::string& path, uint32_t waitMs, std::string* why);
    void Release();
    bool Held() const { return held_; }

private:
    intptr_t handle_ = 0;  // the backend's: a descriptor, a handle
    bool held_ = false;
};

// Where this user's data of the program `name` belongs: $XDG_DATA_HOME/name (by default
// ~/.local/share/name) on POSIX systems, %APPDATA%\name on Windows. Not made here; empty
// when the system names no such place.
std::string UserDataDirectory(const char* name);
// Makes the directory and the missing ones above it. False with *why when it cannot.
bool MakeDirectories(const std::string& path, std::string* why);
// name inside directory, with the system's separator.
std::string JoinPath(const std::string& directory, const std::string& name);
// path from the root, taken from the current directory when relative; path itself when
// that cannot be told.
std::string AbsolutePath(const std::string& path);

// The names of the files in a directory, in no order ("." and ".." left out); none when it
// cannot be read.
std::vector<std::string> FileNames(const std::string& directory);
// Removes a file. False with *why when it cannot.
bool RemoveFile(const std::string& path, std::string* why);

// For a program that answers without a window (--help, --version, --verify): its standard
// output and error reach the console it was started from, where a windowed program has none
// of its own (Windows). Output already sent to a file or a pipe stays there.
void UseStartingConsole();

}  // namespace platform
