#include "app/replay_shelf.h"

#include <algorithm>
#include <cstdio>

#include "platform/common/escaped.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "replay/daily.h"
#include "replay/format.h"
#include "record/high_score.h"

namespace app {

namespace {

constexpr const char* kRecordMark = "-record";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Names this shelf wrote: a date first, so that their order is their age.
bool IsReplayName(const std::string& name) {
    // Eight digits, a dash at index 8 and six digits, as in 20261218-192251. What follows is free,
    // so names with a counter such as .002 pass too. The length is tested first so that name[i]
    // stays in range.
    if (name.size() < 15 || !EndsWith(name, kReplayExtension)) return false;
    for (size_t i = 0; i < 15; ++i) {
        if (i == 8 ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
    }
    return true;
}

// How long the shelf waits for another game's save of the same record, as the record's own save.
constexpr uint32_t kLockWaitMs = 500;

// The record directory's lock, as hiscore.cfg's save takes it, held while this scope lasts.
// Without it (a hung peer) the shelf goes on, as the record's save does.
struct RecordLock {
    explicit RecordLock(const std::string& path) {
        std::string why;
        lock.Take(path, kLockWaitMs, &why);
    }
    platform::SmallFileLock lock;
};

// The score a kept replay claims; 0 for none or one that cannot be read.
uint32_t ScoreOf(const std::string& path) {
    std::string bytes, why;
    replay::Replay replay;
    if (!ReadReplayFile(path, &bytes, &why) || !replay::Decode(bytes, &replay, &why)) return 0;
    return replay.score;
}

// Anything but Missing counts as there, so a file that cannot be read still holds its name.
bool Exists(const std::string& path) {
    std::string bytes;
    std::string why;
    return platform::ReadSmallFile(path, 1, &bytes, &why) != platform::FileRead::Missing;
}

}  // namespace

std::string ReplayName(const std::string& localTime, uint32_t score, bool record) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lu", static_cast<unsigned long>(score));
    return localTime + "-score-" + digits + (record ? kRecordMark : "") + kReplayExtension;
}

std::vector<std::string> ReplaysToRemove(std::vector<std::string> names, size_t keep) {
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !IsReplayName(n); }),
                names.end());
    std::sort(names.begin(), names.end());
    std::vector<std::string> remove;
    // Written as i + keep because names.size() - keep would wrap round with fewer names than keep.
    // With 53 names and keep 50, indexes 0 to 2 are looked at, and a record run among them stays.
    for (size_t i = 0; i + keep < names.size(); ++i) {
        if (names[i].find(kRecordMark) == std::string::npos) remove.push_back(names[i]);
    }
    return remove;
}

bool ReplayShelf::Write(const std::string& path, const std::string& bytes) {
    std::string why;
    if (platform::ReplaceSmallFile(path, bytes, &why)) return true;
    std::fprintf(stderr, "kippeldash: the replay was not kept: %s\n", platform::Escaped(why).c_str());
    return false;
}

void ReplayShelf::Keep(const std::string& bytes, uint32_t score, bool newRecord) {
    std::string why;
    const std::string folder = platform::JoinPath(directory_, kReplayFolder);
    // Where the record's own folder cannot be made, neither file can be kept: one line, with
    // the first failure on the way.
    if (!directory_.empty() && !platform::MakeDirectories(directory_, &why)) {
        std::fprintf(stderr, "kippeldash: the replay was not kept: %s\n", platform::Escaped(why).c_str());
        if (newRecord && onNewRecord) onNewRecord(bytes);
        return;
    }
    // Two games on one record may both have set one: the better run is the record's, by the
    // comparison hiscore.cfg's save makes (a higher score only), under the same lock, so that
    // the look at both files and the writes go together.
    const RecordLock lock(BestRunPath());
    if (newRecord) newRecord = StillTheRecord(score);
    if (!platform::MakeDirectories(folder, &why)) {
        std::fprintf(stderr, "kippeldash: the replay was not kept: %s\n", platform::Escaped(why).c_str());
    } else {
        // Two games in one second (the runner plays many) each get a name of their own, in
        // order: "...-192251-score", "...-192251.002-score", ...
        const std::string time = platform::LocalTimeText();
        std::string name = ReplayName(time, score, newRecord);
        for (int n = 2; Exists(platform::JoinPath(folder, name)) && n < 1000; ++n) {
            char count[8];
            std::snprintf(count, sizeof count, ".%03d", n);
            name = ReplayName(time + count, score, newRecord);
        }
        if (Write(platform::JoinPath(folder, name), bytes)) {
            for (const std::string& old : ReplaysToRemove(platform::FileNames(folder), keep_)) {
                platform::RemoveFile(platform::JoinPath(folder, old), &why);
            }
        }
    }
    if (newRecord) Write(BestRunPath(), bytes);
    if (newRecord && onNewRecord) onNewRecord(bytes);
}

void ReplayShelf::KeepDaily(const std::string& bytes, uint32_t score, uint32_t day) {
    Keep(bytes, score, false);
    std::string why;
    const std::string path = DailyBestPath(day);
    const std::string folder = platform::JoinPath(platform::JoinPath(directory_, kReplayFolder), kDailyFolder);
    if (!platform::MakeDirectories(folder, &why)) {
        std::fprintf(stderr, "kippeldash: the day's best run was not kept: %s\n", platform::Escaped(why).c_str());
        return;
    }
    // Two games of one day at once keep the better, as the record's run does.
    const RecordLock lock(path);
    std::string kept;
    if (ReadReplayFile(path, &kept, &why) && score <= ScoreOf(path)) return;
    if (Write(path, bytes) && onNewRecord) onNewRecord(bytes);
}

std::string ReplayShelf::DailyBestPath(uint32_t day) const {
    const std::string folder = platform::JoinPath(platform::JoinPath(directory_, kReplayFolder), kDailyFolder);
    return platform::JoinPath(folder, replay::FormatDate(replay::DateOfDay(day)) + kReplayExtension);
}

std::string ReplayShelf::DailyBest(uint32_t day) const {
    std::string bytes, why;
    return ReadReplayFile(DailyBestPath(day), &bytes, &why) ? bytes : std::string();
}

bool ReplayShelf::StillTheRecord(uint32_t score) const {
    std::string stored, why;
    const uint32_t saved =
        platform::ReadSmallFile(platform::JoinPath(directory_, store::kHighScoreFile), 9, &stored, &why) ==
                platform::FileRead::Ok
            ? store::DecodeHighScore(stored, 0)
            : 0;
    return score >= saved && score > ScoreOf(BestRunPath());
}

std::string ReplayShelf::BestRunPath() const { return platform::JoinPath(directory_, kBestRunFile); }

std::string ReplayShelf::BestRun() const {
    std::string bytes;
    std::string why;
    return ReadReplayFile(BestRunPath(), &bytes, &why) ? bytes : std::string();
}

bool ReadReplayFile(const std::string& path, std::string* bytes, std::string* why) {
    // One byte over the largest replay tells a file that is far too large.
    why->clear();
    switch (platform::ReadSmallFile(path, replay::kMaxFileBytes + 1, bytes, why)) {
        case platform::FileRead::Ok:
            return true;
        case platform::FileRead::Missing:
            // The text was cleared above, so an old message from the caller cannot stand in for
            // this one.
            if (why->empty()) *why = "no such file";
            return false;
        default:
            return false;
    }
}

}  // namespace app
