// The small files' lock on Windows: a named mutex per file, named after its full path in lower
// case. Windows lets it go when its process ends, however it ends.
#include <windows.h>

#include <cctype>

#include "platform/files.h"

namespace platform {

bool SmallFileLock::Take(const std::string& path, uint32_t waitMs, std::string* why) {
    Release();
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string name = "Local\\kippeldash-file-";
    // A mutex's name may not hold a backslash.
    for (const char c : n > 0 && n < sizeof full ? std::string(full, n) : path) {
        name += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        *why = "error " + std::to_string(GetLastError());
        return false;
    }
    const DWORD waited = WaitForSingleObject(mutex, waitMs);
    // An abandoned mutex was held by a game that ended during its save: it is ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        handle_ = reinterpret_cast<intptr_t>(mutex);
        held_ = true;
        return true;
    }
    *why = waited == WAIT_TIMEOUT ? "another process has held it for " + std::to_string(waitMs) + " ms"
                                  : "error " + std::to_string(GetLastError());
    CloseHandle(mutex);
    return false;
}

void SmallFileLock::Release() {
    if (!held_) return;
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    held_ = false;
}

}  // namespace platform
