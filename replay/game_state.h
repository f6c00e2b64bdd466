#pragma once

#include <cstdint>
#include <vector>

#include "game/rules.h"
#include "replay/format.h"

// What a replay takes from a game and gives back to one: the keys the rules read, and the
// rules' state as one number.
namespace replay {

using game::KeysOf;
using game::SnapshotOf;

// A digest of the state the rules keep (game::VisitFields, in its order): what the next
// updates depend on and what they report. Drawing-only state is not in game::State (the
// banner's counter, which Draw advances, and the backdrop's offset, which only Draw reads).
uint32_t StateDigest(const game::State& state);

// The checked flags the game has earned so far, given those before this update.
inline uint32_t RuleFlags(const game::State& state, uint32_t soFar) {
    uint32_t flags = soFar;
    if (!state.recordEnabled) flags |= kPracticeUsed;
    if (state.showHitBoxes) flags |= kHitBoxesShown;
    return flags;
}

// Hands out a replay's keys update by update.
class KeyFeed {
public:
    explicit KeyFeed(const std::vector<KeyRun>& runs) : runs_(runs) {}
    // The keys of the next update; none past the end.
    uint16_t Next() {
        if (left_ == 0) {
            while (run_ < runs_.size() && runs_[run_].length == 0) ++run_;
            if (run_ == runs_.size()) return 0;
            keys_ = runs_[run_].keys;
            left_ = runs_[run_].length;
            ++run_;
        }
        --left_;
        return keys_;
    }

private:
    const std::vector<KeyRun>& runs_;
    size_t run_ = 0;        // the next run to start
    uint32_t left_ = 0;     // updates left of the current one
    uint16_t keys_ = 0;
};

}  // namespace replay
