#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/rules.h"
#include "replay/format.h"
#include "scene/key_snapshot.h"

namespace replay {

// Writes down one game as it is played: told the generator's state at the start (the
// GameStart event) and, after each update, the keys that update was handed. It only looks.
class Recorder {
public:
    void Start(uint32_t startState);
    // After each update of the game, with the keys it was handed and the state after it.
    void Step(game::Keys keys, const game::State& state);
    // The game as a replay, after its last update. shellFlags: what the shell knows of the run
    // (kOneButton, kDaily); speed: percent of full speed; day: a daily run's day.
    Replay Finish(const game::State& state, const std::string& gameVersion,
                  uint32_t shellFlags = 0, uint16_t speed = kFullSpeed, uint32_t day = 0) const;

    bool Started() const { return started_; }
    uint32_t Updates() const { return replay_.updates; }

private:
    Replay replay_;
    bool started_ = false;
};

// Plays one game on the rules from startState, with keys(update, state) held (the key bits
// above) at each update, and records it as the shell does; no record is saved. It stops at
// the game's end, or after maxUpdates (then the replay is of an unfinished game). For the
// tests and tools that make replays.
using KeysFor = std::function<uint16_t(uint32_t update, const game::State& state)>;
Replay PlayRecorded(uint32_t startState, const KeysFor& keys, const std::string& gameVersion,
                    uint32_t maxUpdates = UINT32_MAX);

}  // namespace replay
