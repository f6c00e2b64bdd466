#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/rules.h"

// The replay file (docs/replay.md): the keys the game read at each update, the generator's
// state at the start, and digests of the rules' state to check a replay against.
namespace replay {

constexpr char kMagic[4] = {'K', 'D', 'R', 'P'};
constexpr uint16_t kFormatVersion = 1;       // what this build writes for every game but a daily run
constexpr uint16_t kDailyFormatVersion = 2;  // format 1 and the day of a daily run; the newest read
constexpr uint16_t kRulesVersion = 1;   // bumped only if the rules ever change
constexpr uint32_t kDigestInterval = 300;
constexpr uint16_t kFullSpeed = 100;    // percent
constexpr uint16_t kMaxSpeed = 1000;
constexpr size_t kMaxGameVersion = 31;  // bytes of the game's version text
// A replay is a few kilobytes; anything past this is not one, and readers stop here.
constexpr size_t kMaxFileBytes = 16u << 20;

// Flags. The first two follow from the keys and are checked; the others are the shell's word.
constexpr uint32_t kPracticeUsed = 1u << 0;   // a level key or W: the run stopped counting
constexpr uint32_t kHitBoxesShown = 1u << 1;  // W showed the hit boxes at some update
constexpr uint32_t kOneButton = 1u << 2;      // played with the one-button control
constexpr uint32_t kDaily = 1u << 3;          // the day's course (replay/daily.h): format 2, with its day
constexpr uint32_t kKnownFlags = kPracticeUsed | kHitBoxesShown | kOneButton | kDaily;

// The keys of a run are the rules' key bits (game::Keys: game::kKeyUp, ...).

// The same keys held for `length` updates in a row.
struct KeyRun {
    uint16_t keys = 0;
    uint32_t length = 0;
};

struct Replay {
    uint16_t formatVersion = kFormatVersion;
    uint16_t rulesVersion = kRulesVersion;
    std::string gameVersion;
    uint32_t startState = 0;  // the generator's state before the game's first update
    uint32_t flags = 0;
    uint16_t speed = kFullSpeed;  // percent of full speed the run was played at
    uint32_t day = 0;             // a daily run's UTC day, days since 1970-01-01 (format 2 only)
    uint32_t updates = 0;
    uint32_t score = 0;
    std::vector<KeyRun> keys;        // lengths add up to updates; neighbours differ
    std::vector<uint32_t> digests;   // after updates 300, 600, ... and after the last one

    bool operator==(const Replay& other) const;
};

// How many digests a replay of this many updates holds.
uint32_t DigestCount(uint32_t updates);

// A daily run is written in format 2, every other game in format 1, whatever formatVersion says.
std::string Encode(const Replay& replay);
// False with one line in *reason ("not a replay", "truncated", "damaged (CRC)", "made by a
// newer version (format N)", ...). Reads only `bytes`, allocates no more than they justify.
bool Decode(const std::string& bytes, Replay* replay, std::string* reason);

// CRC-32 as zlib and PNG compute it.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace replay
