#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// How a small file is saved safely, whatever the system: the order of the rewrite in place
// and the names of the temporary files. The backends (platform/posix/small_files.cpp,
// platform/win32/win32_files.cpp) bring the file calls and choose between a rename and this.
namespace platform::safe_save {

// The most of an old file kept to put back: the record and the settings are a few bytes.
constexpr uint64_t kMaxOldBytes = 1u << 20;

// The rewrite in place, for a file that a rename would change (a link, a file with several
// names, one whose folder takes no new file). The new bytes go over the old ones from offset
// 0 and the length is cut only afterwards, so that whatever stops the save leaves the old
// record or the new one: the reader takes the first four value bytes and ignores the rest.
// The file grows first when it must, so that a full disk or a size limit stops the save
// before any byte changes; a failure after that puts the old bytes back (when they could be
// read: readable is false for a file we may only write).
//
// File is the backend's open file, with these calls, each from offset 0:
//   int64_t Read(char* buffer, size_t size)  the bytes read, -1 on failure
//   bool SetLength(uint64_t length)
//   bool Write(const std::string& bytes)     all of them
//   bool Flush()                             the bytes on the disk
//   std::string Reason()                     why the last call failed
// True once the new bytes are on the disk; else false with *why.
template <class File>
bool RewriteInPlace(File& file, uint64_t oldSize, bool readable, const std::string& bytes, std::string* why) {
    std::string old(static_cast<size_t>(std::min(oldSize, kMaxOldBytes)), '\0');
    int64_t oldRead = -1;
    if (readable && (oldRead = file.Read(&old[0], old.size())) < 0) {
        *why = file.Reason();
        return false;
    }
    const uint64_t newSize = bytes.size();
    bool ok = newSize <= oldSize || file.SetLength(newSize);
    const bool touched = ok;
    ok = ok && file.Write(bytes) && file.SetLength(newSize) && file.Flush();
    if (!ok) {
        *why = file.Reason();
        if (touched && oldRead >= 0) {
            old.resize(static_cast<size_t>(oldRead));
            if (file.Write(old) && file.SetLength(oldSize)) file.Flush();
        }
    }
    return ok;
}

// The temporary file of a save is "NAME.PID.XXXXXX.tmp" beside the file: the process that
// writes it, and six hex digits that keep its tries apart.
std::string TemporaryName(const std::string& name, unsigned long pid, unsigned long salt);

// The process that wrote `file` if it is one of our temporary files for `name`, else 0:
// what an interrupted save may have left behind, to be removed by a later one.
unsigned long TemporaryOwner(const std::string& file, const std::string& name);

}  // namespace platform::safe_save
