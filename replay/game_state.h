#pragma once

#include <cstdint>
#include <vector>

#include "game/game_scene.h"
#include "replay/format.h"
#include "scene/key_snapshot.h"

// What a replay takes from a game and gives back to one: the keys the rules read, and the
// rules' state as one number.
namespace replay {

// The keys of a snapshot that the game reads (the format's key bits).
uint16_t KeysOf(const scene::KeySnapshot& snapshot);
// A snapshot with just those keys down.
scene::KeySnapshot SnapshotOf(uint16_t keys);

// A digest of the state the rules keep: what the next updates depend on and what they report.
// Drawing-only state stays out (the banner's counter, which Draw advances, and the backdrop's
// offset, which only Draw reads and which needs the picture's width).
uint32_t StateDigest(const game::GameScene& game, uint32_t randomState);

// The checked flags the game has earned so far, given those before this update.
uint32_t RuleFlags(const game::GameScene& game, uint32_t soFar);

// Hands out a replay's keys update by update.
class KeyFeed {
public:
    explicit KeyFeed(const std::vector<KeyRun>& runs) : runs_(runs) {}
    // The keys of the next update; none past the end.
    uint16_t Next();

private:
    const std::vector<KeyRun>& runs_;
    size_t run_ = 0;
    uint32_t usedOfRun_ = 0;
};

}  // namespace replay
