/*
 * Builds a Replay from a game as it runs. Start clears the recording, Step follows each update,
 * and Finish returns a copy completed with the closing values. PlayRecorded makes the same calls
 * around a game of its own, whose generator state is a local variable.
 */
#include "replay/recorder.h"

#include "replay/game_state.h"
#include "scene/services.h"

namespace replay {

void Recorder::Start(uint32_t startState) {
    replay_ = Replay{};
    replay_.startState = startState;
    started_ = true;
}

void Recorder::Step(const scene::KeySnapshot& snapshot, const game::GameScene& game, uint32_t randomState) {
    const uint16_t keys = KeysOf(snapshot);
    // Held keys extend the last run: masks 1, 1, 0 become {1, 2} and {0, 1}. Neighbouring runs
    // thus differ, as Decode demands.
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
    // The two checked flags come from Step alone, since Verify compares them with what the keys
    // produce.
    replay.flags |= shellFlags & ~(kPracticeUsed | kHitBoxesShown);
    replay.speed = speed;
    replay.score = game.score;
    // Added even if Step has just stored a digest for this same update: DigestCount expects 3 for
    // 600 updates.
    replay.digests.push_back(StateDigest(game, randomState));
    return replay;
}

namespace {

// The services of a game played here: no record to beat, no one listening.
class Unheard : public scene::RecordStore, public scene::EventSink {
public:
    uint32_t Best() const override { return 0; }
    void Load() override {}
    void Save(uint32_t) override {}
    void Report(const scene::Event&) override {}
};

}  // namespace

Replay PlayRecorded(uint32_t startState, const KeysFor& keys, const std::string& gameVersion, uint32_t maxUpdates) {
    Unheard unheard;
    uint32_t random = startState;
    scene::Services services;
    services.record = &unheard;
    services.events = &unheard;
    services.random = &random;
    game::GameScene game(services);
    Recorder recorder;
    recorder.Start(startState);
    for (uint32_t update = 1; update <= maxUpdates; ++update) {
        const scene::KeySnapshot snapshot = SnapshotOf(keys(update, game));
        const scene::SceneResult result = game.Update(snapshot);
        // Must follow Update, because the flags and digest describe the state after it and random
        // has moved on by then.
        recorder.Step(snapshot, game, random);
        if (result != scene::kStay) break;
    }
    return recorder.Finish(game, random, gameVersion);
}

}  // namespace replay
