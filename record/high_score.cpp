#include "record/high_score.h"

#include <cstdio>

#include "platform/common/escaped.h"
#include "platform/files.h"

namespace store {

namespace {
// How long a save waits for another game's save of the same record (a hung peer is given up on).
constexpr uint32_t kLockWaitMs = 500;
}  // namespace

std::string RecordFile::Path() const { return platform::JoinPath(directory_, kHighScoreFile); }

void RecordFile::ReportOnce(const std::string& message) {
    const std::string line = Path() + ": " + message;
    if (reported_.insert(line).second) std::fprintf(stderr, "kippeldash: %s\n", platform::Escaped(line).c_str());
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

void RecordFile::Load() {
    // Four value bytes take at most eight stored bytes; one more shows whether a final
    // 0x0D starts a pair.
    std::string stored;
    std::string why;
    switch (platform::ReadSmallFile(Path(), 9, &stored, &why)) {
        case platform::FileRead::Ok:
            best_ = DecodeHighScore(stored, best_);
            return;
        case platform::FileRead::Unreadable:
            unreadable_ = true;
            ReportOnce("the record file could not be read (" + why + "); no record is saved over it in this run");
            break;
        case platform::FileRead::Missing:
            break;
    }
    best_ = 0;
}

void RecordFile::Save(uint32_t score) {
    best_ = score;
    std::string why = "the file could not be read, so it is kept as it is";
    if (unreadable_ || (!directory_.empty() && !platform::MakeDirectories(directory_, &why))) {
        ReportOnce("the record was not saved: " + why);
        return;
    }
    // Another game on the same record may have saved a better one since this one loaded: the
    // lock keeps the look at the file and the write together, and only a higher score is
    // written. It goes when this scope ends, whichever way.
    platform::SmallFileLock lock;
    if (!lock.Take(Path(), kLockWaitMs, &why)) {
        ReportOnce("the record's lock could not be had (" + why + "); saved without it");
    }
    std::string stored;
    switch (platform::ReadSmallFile(Path(), 9, &stored, &why)) {
        case platform::FileRead::Ok:
            if (DecodeHighScore(stored, 0) >= best_) {
                best_ = DecodeHighScore(stored, 0);  // the better record is this game's too
                return;
            }
            break;
        case platform::FileRead::Unreadable:
            unreadable_ = true;
            ReportOnce("the record was not saved: the file could not be read (" + why + "), so it is kept as it is");
            return;
        case platform::FileRead::Missing:
            break;
    }
    if (!platform::ReplaceSmallFile(Path(), EncodeHighScore(best_), &why)) ReportOnce("the record was not saved: " + why);
}

}  // namespace store
