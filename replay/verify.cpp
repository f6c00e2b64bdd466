#include "replay/verify.h"

#include <memory>

#include "game/rules.h"
#include "replay/format.h"
#include "replay/game_state.h"

namespace replay {

namespace {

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

    // No record is saved and nobody listens: the rules alone, on a state of their own.
    const auto state = std::make_unique<game::State>();
    state->random = replay.startState;
    const game::Hooks hooks;
    KeyFeed feed(replay.keys);
    uint32_t flags = 0;
    for (uint32_t update = 1; update <= replay.updates; ++update) {
        const game::StepResult result = game::Step(*state, feed.Next(), hooks);
        v.updates = update;
        flags = RuleFlags(*state, flags);
        if (update % kDigestInterval == 0 && StateDigest(*state) != replay.digests[update / kDigestInterval - 1]) {
            return Mismatch(v, update, "digest differs");
        }
        if (result.gameOver && update < replay.updates) return Mismatch(v, update, "the game ends");
        if (!result.gameOver && update == replay.updates) return Mismatch(v, update, "the game goes on");
    }
    if (StateDigest(*state) != replay.digests.back()) return Mismatch(v, v.updates, "digest differs");
    v.score = state->score;
    if (state->score != replay.score) return Mismatch(v, v.updates, "score differs");
    const uint32_t checked = kPracticeUsed | kHitBoxesShown;
    if ((replay.flags & checked) != flags) return Mismatch(v, v.updates, "flags differ from the keys");

    v.verdict = Verdict::Verified;
    v.reason.clear();
    v.recordRun = (flags & checked) == 0 && replay.speed == kFullSpeed;
    return v;
}

}  // namespace replay
