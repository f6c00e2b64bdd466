#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

// The best score of the recorded runs, and its file "hiscore.cfg" in a record directory:
// the four bytes of the value, least significant first, each 0x0A stored as 0x0D 0x0A.
namespace store {

constexpr char kHighScoreFile[] = "hiscore.cfg";

// One record file and what this run has learnt of it. The shell owns one and hands it down;
// two on two directories know nothing of each other.
class RecordFile {
public:
    // "" is the current directory. A directory that does not exist yet is made by the first save.
    explicit RecordFile(std::string directory = "") : directory_(std::move(directory)) {}

    const std::string& Directory() const { return directory_; }
    // "hiscore.cfg" inside the directory.
    std::string Path() const;

    uint32_t Best() const { return best_; }
    // The best as this run knows it, before a load (a short file keeps its upper bytes).
    void SetBest(uint32_t best) { best_ = best; }

    // Reads the file into the best. No file: 0. A short file replaces only the low-order
    // bytes it yields; an empty one changes nothing. A file that is there but cannot be read
    // gives 0 too, says so once on stderr, and is never saved over by this object.
    void Load();

    // Takes score as the best and writes it, so that a failed write never loses the last
    // record, unless the file already holds as much (another game saved a better or an equal
    // one: the best takes it). The file's lock is held for the look and the write only. A
    // failure says so on stderr, once per cause; play goes on.
    void Save(uint32_t score);

private:
    void ReportOnce(const std::string& message);

    std::string directory_;
    uint32_t best_ = 0;
    // There but unreadable: saving over it could destroy a better record a passing fault hid.
    bool unreadable_ = false;
    std::set<std::string> reported_;
};

// The stored form of a value (4 to 8 bytes).
std::string EncodeHighScore(uint32_t value);
// Applies the read rule to the stored bytes; the bytes of `previous` above the ones the
// file yields are kept.
uint32_t DecodeHighScore(const std::string& stored, uint32_t previous);

}  // namespace store
