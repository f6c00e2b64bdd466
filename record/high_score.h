#pragma once

#include <cstdint>
#include <string>

// The best score of the recorded runs, and its file "hiscore.cfg" in the record directory
// (the current one unless the shell names another): the four bytes of the value, least
// significant first, each 0x0A stored as 0x0D 0x0A.
namespace store {

constexpr const char* kHighScoreFile = "hiscore.cfg";

extern uint32_t highScore;

// Where the file lives from now on; empty (the start) is the current directory. A directory
// that does not exist yet is made by the first save.
void SetRecordDirectory(const std::string& directory);
// The file's path: "hiscore.cfg" inside the record directory.
std::string RecordPath();

// Reads the file into highScore. No file: 0. A short file replaces only the low-order
// bytes it yields; an empty one changes nothing. A file that is there but cannot be read
// gives 0 too, says so once on stderr, and is never saved over for the rest of the run.
void LoadHighScore();

// Writes highScore to the file, so that a failed write never loses the last record, unless
// the file already holds as much (another game saved a better one: highScore takes it). A
// failure says so on stderr, once per run and cause; play goes on.
void SaveHighScore();

// Forgets what this run's loads and saves have seen (an unreadable file, the messages
// already shown) and sets highScore to 0, as at the start of a run.
void ResetHighScoreStore();

// The stored form of a value (4 to 8 bytes).
std::string EncodeHighScore(uint32_t value);
// Applies the read rule to the stored bytes; the bytes of `previous` above the ones the
// file yields are kept.
uint32_t DecodeHighScore(const std::string& stored, uint32_t previous);

}  // namespace store
