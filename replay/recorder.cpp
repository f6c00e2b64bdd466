/*
 * Builds a replay in memory as a game runs: Start clears it, Step folds each update's keys into
 * runs and takes periodic digests, and Finish completes a copy with the closing values.
 * PlayRecorded makes the same calls from a game loop of its own.
 */
#include "replay/recorder.h"

#include "replay/game_state.h"

namespace replay {

void Recorder::Start(uint32_t startState) {
    replay_ = Replay{};
    replay_.startState = startState;
    started_ = true;
}

void Recorder::Step(game::Keys keys, const game::State& state) {
    // A new run opens at length 0 because the increment below counts this update too: keys U, U, D
    // give (U, 2), (D, 1).
    if (replay_.keys.empty() || replay_.keys.back().keys != keys) {
        replay_.keys.push_back({keys, 0});
    }
    ++replay_.keys.back().length;
    ++replay_.updates;
    replay_.flags = RuleFlags(state, replay_.flags);
    if (replay_.updates % kDigestInterval == 0) replay_.digests.push_back(StateDigest(state));
}

Replay Recorder::Finish(const game::State& state, const std::string& gameVersion,
                        uint32_t shellFlags, uint16_t speed, uint32_t day) const {
    Replay replay = replay_;
    replay.gameVersion = gameVersion.substr(0, kMaxGameVersion);
    replay.flags |= shellFlags & ~(kPracticeUsed | kHitBoxesShown);
    replay.speed = speed;
    if ((replay.flags & kDaily) != 0) {
        replay.formatVersion = kDailyFormatVersion;
        replay.day = day;
    }
    replay.score = state.score;
    // Added even when Step has just taken one: 600 updates give three digests, as DigestCount(600)
    // expects.
    replay.digests.push_back(StateDigest(state));
    return replay;
}

Replay PlayRecorded(uint32_t startState, const KeysFor& keys, const std::string& gameVersion, uint32_t maxUpdates) {
    // No record to beat, no one listening.
    game::State state;
    state.random = startState;
    Recorder recorder;
    recorder.Start(startState);
    for (uint32_t update = 1; update <= maxUpdates; ++update) {
        const game::Keys held = keys(update, state) & game::kKnownKeys;
        const game::StepResult result = game::Step(state, held, game::Hooks{});
        recorder.Step(held, state);
        if (result.gameOver) break;
    }
    return recorder.Finish(state, gameVersion);
}

}  // namespace replay
