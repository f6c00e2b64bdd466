#include "replay/recorder.h"

#include "replay/game_state.h"

namespace replay {

void Recorder::Start(uint32_t startState) {
    replay_ = Replay{};
    replay_.startState = startState;
    started_ = true;
}

void Recorder::Step(const scene::KeySnapshot& snapshot, const game::GameScene& game, uint32_t randomState) {
    const uint16_t keys = KeysOf(snapshot);
    if (replay_.keys.empty() || replay_.keys.back().keys != keys) {
        replay_.keys.push_back({keys, 0});
    }
    ++replay_.keys.back().length;
    ++replay_.updates;
    replay_.flags = RuleFlags(game, replay_.flags);
    if (replay_.updates % kDigestInterval == 0) replay_.digests.push_back(StateDigest(game, randomState));
}

Replay Recorder::Finish(const game::GameScene& game, uint32_t randomState, const std::string& gameVersion,
                        uint32_t shellFlags, uint16_t speed) const {
    Replay replay = replay_;
    replay.gameVersion = gameVersion.substr(0, kMaxGameVersion);
    replay.flags |= shellFlags & ~(kPracticeUsed | kHitBoxesShown);
    replay.speed = speed;
    replay.score = game.score;
    replay.digests.push_back(StateDigest(game, randomState));
    return replay;
}

}  // namespace replay
