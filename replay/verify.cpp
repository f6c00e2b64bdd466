/*
 * Decodes a replay, plays its keys on a fresh game from the recorded generator state and compares
 * the outcome with the file's claims. Digests are compared at each full interval during play; the
 * closing digest, the score and the checked flags follow after the loop. The verdict starts as
 * Unreadable, becomes Mismatch at the first difference found, and Verified only once the
 * comparisons have passed.
 */
#include "replay/verify.h"

#include <memory>

#include "game/game_scene.h"
#include "replay/format.h"
#include "replay/game_state.h"

namespace replay {

namespace {

// A replayed game saves no record: no score is above this one's best.
class NoRecord : public scene::RecordStore {
public:
    uint32_t Best() const override { return UINT32_MAX; }
    void Load() override {}
    void Save(uint32_t) override {}
};

class NoListener : public scene::EventSink {
public:
    void Report(const scene::Event&) override {}
};

// Takes the result by value and returns it, so the flags and update count gathered so far are
// kept.
Verification Mismatch(Verification v, uint32_t update, const std::string& what) {
    v.verdict = Verdict::Mismatch;
    v.mismatchUpdate = update;
    v.reason = what + " at update " + std::to_string(update);
    return v;
}

}  // namespace

Verification Verify(const std::string& bytes, uint32_t maxUpdates) {
    Verification v;
    Replay replay;
    if (!Decode(bytes, &replay, &v.reason)) return v;
    v.flags = replay.flags;
    if (maxUpdates != 0 && replay.updates > maxUpdates) {
        v.reason = "longer than " + std::to_string(maxUpdates) + " updates";
        return v;
    }

    NoRecord record;
    NoListener listener;
    uint32_t random = replay.startState;
    scene::Services services;
    services.record = &record;
    services.random = &random;
    services.events = &listener;
    const auto game = std::make_unique<game::GameScene>(services);
    KeyFeed feed(replay.keys);
    uint32_t flags = 0;
    for (uint32_t update = 1; update <= replay.updates; ++update) {
        const scene::SceneResult result = game->Update(SnapshotOf(feed.Next()));
        v.updates = update;
        flags = RuleFlags(*game, flags);
        // Update 300 uses digest 0 and update 600 digest 1. Decode has sized the list from
        // updates, so the index stays in range.
        if (update % kDigestInterval == 0 &&
            StateDigest(*game, random) != replay.digests[update / kDigestInterval - 1]) {
            return Mismatch(v, update, "digest differs");
        }
        // The game has to end exactly on the last recorded update, neither before it nor after.
        if (result != scene::kStay && update < replay.updates) return Mismatch(v, update, "the game ends");
        if (result == scene::kStay && update == replay.updates) return Mismatch(v, update, "the game goes on");
    }
    // back() is valid because DigestCount is at least 1.
    if (StateDigest(*game, random) != replay.digests.back()) return Mismatch(v, v.updates, "digest differs");
    v.score = game->score;
    if (game->score != replay.score) return Mismatch(v, v.updates, "score differs");
    // kOneButton is left out of the comparison: RuleFlags does not derive it from the game.
    const uint32_t checked = kPracticeUsed | kHitBoxesShown;
    if ((replay.flags & checked) != flags) return Mismatch(v, v.updates, "flags differ from the keys");

    v.verdict = Verdict::Verified;
    v.reason.clear();
    v.recordRun = (flags & checked) == 0 && replay.speed == kFullSpeed;
    return v;
}

}  // namespace replay
