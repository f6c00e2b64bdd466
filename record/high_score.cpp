#include "record/high_score.h"

#include <cstdio>
#include <set>

#include "platform/common/escaped.h"
#include "platform/files.h"

namespace store {

uint32_t highScore = 0;

namespace {
// How long a save waits for another game's save of the same record (a hung peer is given up on).
constexpr uint32_t kLockWaitMs = 500;

std::string recordDirectory;

// A record file that was there but could not be read: saving over it could destroy a better
// record that a passing fault hid.
bool fileUnreadable = false;
std::set<std::string> reported;

void ReportOnce(const std::string& message) {
    const std::string line = RecordPath() + ": " + message;
    if (reported.insert(line).second) std::fprintf(stderr, "kippeldash: %s\n", platform::Escaped(line).c_str());
}

}  // namespace

void SetRecordDirectory(const std::string& directory) { recordDirectory = directory; }

std::string RecordPath() {
    return platform::JoinPath(recordDirectory, kHighScoreFile);
}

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
    // Four value bytes take at most eight stored bytes; one more shows whether a final
    // 0x0D starts a pair.
    std::string stored;
    std::string why;
    switch (platform::ReadSmallFile(RecordPath(), 9, &stored, &why)) {
        case platform::FileRead::Ok:
            highScore = DecodeHighScore(stored, highScore);
            return;
        case platform::FileRead::Unreadable:
            fileUnreadable = true;
            ReportOnce("the record file could not be read (" + why + "); no record is saved over it in this run");
            break;
        case platform::FileRead::Missing:
            break;
    }
    highScore = 0;
}

void SaveHighScore() {
    std::string why = "the file could not be read, so it is kept as it is";
    if (fileUnreadable || (!recordDirectory.empty() && !platform::MakeDirectories(recordDirectory, &why))) {
        ReportOnce("the record was not saved: " + why);
        return;
    }
    // Another game on the same record may have saved a better one since this one loaded: the
    // lock keeps the look at the file and the write together, and only a higher score is written.
    if (!platform::LockSmallFile(RecordPath(), kLockWaitMs, &why)) {
        ReportOnce("the record's lock could not be had (" + why + "); saved without it");
    }
    std::string stored;
    switch (platform::ReadSmallFile(RecordPath(), 9, &stored, &why)) {
        case platform::FileRead::Ok:
            if (DecodeHighScore(stored, 0) >= highScore) {
                highScore = DecodeHighScore(stored, 0);  // the better record is this game's too
                platform::UnlockSmallFile();
                return;
            }
            break;
        case platform::FileRead::Unreadable:
            fileUnreadable = true;
            ReportOnce("the record was not saved: the file could not be read (" + why + "), so it is kept as it is");
            platform::UnlockSmallFile();
            return;
        case platform::FileRead::Missing:
            break;
    }
    const bool saved = platform::ReplaceSmallFile(RecordPath(), EncodeHighScore(highScore), &why);
    platform::UnlockSmallFile();
    if (!saved) ReportOnce("the record was not saved: " + why);
}

void ResetHighScoreStore() {
    highScore = 0;
    fileUnreadable = false;
    reported.clear();
}

}  // namespace store
