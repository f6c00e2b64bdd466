#include "replay/verify.h"

#include <memory>

#include "game/rules.h"
#include "replay/daily.h"
#include "replay/format.h"
#include "replay/game_state.h"

namespace replay {

namespace {

// Takes the result by value and returns it, so the flags and update count gathered so far are
// kept.
Verification Mismatch(Verification v, uint32_t update, const std::string& what) {
    v.verdict = Verdict::Mismatch;
    v.mismatchUpdate = update;
    v.reason = what + " at update " + std::to_string(update);
    return v;
}

}  // namespace

Verification Verify(const std::string& bytes, uint32_t maxUpdates, bool recordRunsOnly) {
    Replay replay;
    std::string why;
    if (!Decode(bytes, &replay, &why)) {
        Verification v;
        v.reason = why;
        return v;
    }
    return Verify(replay, maxUpdates, recordRunsOnly);
}

Verification Verify(const Replay& replay, uint32_t maxUpdates, bool recordRunsOnly) {
    Verification v;
    v.flags = replay.flags;
    v.daily = (replay.flags & kDaily) != 0;
    v.day = replay.day;
    if (maxUpdates != 0 && replay.updates > maxUpdates) {
        v.reason = "longer than " + std::to_string(maxUpdates) + " updates";
        return v;
    }
    const uint32_t checked = kPracticeUsed | kHitBoxesShown;
    if (recordRunsOnly && ((replay.flags & checked) != 0 || replay.speed != kFullSpeed)) {
        v.verdict = Verdict::NoRecordRun;
        v.reason = "its flags say it is no record run";
        return v;
    }

    // A daily run is that day's course or nothing: its keys would play another day's trees.
    if (v.daily && replay.startState != DailyState(replay.day)) {
        v.verdict = Verdict::Mismatch;
        v.reason = "not the course of " + FormatDate(DateOfDay(replay.day));
        return v;
    }

    // No record is saved and nobody listens: the rules alone, on a state of their own. The
    // flags are known before the first update, so keys that contradict them are refused at
    // the first update that uses them, not at the end.
    const auto state = std::make_unique<game::State>();
    state->random = replay.startState;
    const game::Hooks hooks;
    const uint32_t notClaimed = checked & ~replay.flags;
    const bool oneButton = (replay.flags & kOneButton) != 0;
    constexpr game::Keys kSteering = game::kKeyUp | game::kKeyDown;
    KeyFeed feed(replay.keys);
    uint32_t flags = 0;
    for (uint32_t update = 1; update <= replay.updates; ++update) {
        const game::Keys keys = feed.Next();
        // One button steers up while held, down while not: never both, never neither.
        if (oneButton && state->hitTimer == 0 && ((keys & kSteering) == 0 || (keys & kSteering) == kSteering)) {
            v.updates = update;
            return Mismatch(v, update, "keys not of one button");
        }
        const game::StepResult result = game::Step(*state, keys, hooks);
        v.updates = update;
        flags = RuleFlags(*state, flags);
        if ((flags & notClaimed) != 0) return Mismatch(v, update, "flags differ from the keys");
        if (update % kDigestInterval == 0 && StateDigest(*state) != replay.digests[update / kDigestInterval - 1]) {
            return Mismatch(v, update, "digest differs");
        }
        if (result.gameOver && update < replay.updates) return Mismatch(v, update, "the game ends");
        if (!result.gameOver && update == replay.updates) return Mismatch(v, update, "the game goes on");
    }
    if (StateDigest(*state) != replay.digests.back()) return Mismatch(v, v.updates, "digest differs");
    v.score = state->score;
    if (state->score != replay.score) return Mismatch(v, v.updates, "score differs");
    // What the file claims and the keys never did.
    if ((replay.flags & checked) != flags) return Mismatch(v, v.updates, "flags differ from the keys");

    v.verdict = Verdict::Verified;
    v.reason.clear();
    v.recordRun = (flags & checked) == 0 && replay.speed == kFullSpeed;
    return v;
}

}  // namespace replay
