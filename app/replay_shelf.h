#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where finished games are kept as replays: replays/ beside the record, named by date, time
// and score, and the record's run as best-run.kdreplay beside hiscore.cfg.
namespace app {

constexpr const char* kBestRunFile = "best-run.kdreplay";
constexpr const char* kReplayFolder = "replays";
constexpr const char* kReplayExtension = ".kdreplay";
constexpr const char* kDailyFolder = "daily";  // in replays/: each day's best, "2027-01-05.kdreplay"
constexpr size_t kReplaysKept = 50;  // besides every record run

// "20261218-192251-score-00012345.kdreplay", "-record" before the extension for a record run.
std::string ReplayName(const std::string& localTime, uint32_t score, bool record);
// Which of the names in replays/ go so that the `keep` newest stay; record runs and files not
// named as replays always stay.
std::vector<std::string> ReplaysToRemove(std::vector<std::string> names, size_t keep);

class ReplayShelf {
public:
    // directory: the record's ("" the current one).
    explicit ReplayShelf(std::string directory, size_t keep = kReplaysKept)
        : directory_(std::move(directory)), keep_(keep) {}

    // Keeps one finished game; a record run is the record's only while no other game on the
    // same record kept a better one. What cannot be written is said in one line on stderr; play goes on.
    void Keep(const std::string& bytes, uint32_t score, bool newRecord);
    // Keeps a daily run as any game, and as its day's best when it beats the one kept (a daily
    // run is never the record's). onNewRecord hears of a new day's best too: it is the run
    // worth posting, and the board puts it on its day's table.
    void KeepDaily(const std::string& bytes, uint32_t score, uint32_t day);
    // The best kept run of that day; empty when there is none.
    std::string DailyBest(uint32_t day) const;
    std::string DailyBestPath(uint32_t day) const;
    // The record's run; empty when there is none or it cannot be read.
    std::string BestRun() const;
    std::string BestRunPath() const;
    // The record's directory ('' the current one): replays/ is inside it.
    const std::string& Directory() const { return directory_; }

    // Told of each new record's run as it is kept (the leaderboard's client listens).
    std::function<void(const std::string& bytes)> onNewRecord;

private:
    bool Write(const std::string& path, const std::string& bytes);
    // A record this game set is the record's still: no other game's run on the same record
    // (hiscore.cfg, best-run.kdreplay) is better. Under the record's lock.
    bool StillTheRecord(uint32_t score) const;

    std::string directory_;
    size_t keep_;
};

// A replay file's bytes, or false with *why ("no such file", or why it cannot be read).
bool ReadReplayFile(const std::string& path, std::string* bytes, std::string* why);

}  // namespace app
