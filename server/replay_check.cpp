#include "server/replay_check.h"

#include "replay/daily.h"
#include "replay/format.h"
#include "replay/verify.h"
#include "server/digest.h"

namespace server {

Verifier ReplayVerifier() {
    return [](const std::string& bytes) {
        // Read once: for its key and for its re-play.
        replay::Replay game;
        std::string why;
        RunCheck check;
        replay::Verification v;
        if (replay::Decode(bytes, &game, &why)) {
            check.key = GameKey(game);
            v = replay::Verify(game, kMaxUpdates, true);
        } else {
            v.reason = why;
        }
        // A run that says of itself it is practice is turned away unplayed, as a practice run.
        check.verified = v.verdict == replay::Verdict::Verified || v.verdict == replay::Verdict::NoRecordRun;
        check.recordRun = v.recordRun;
        check.score = v.score;
        check.updates = v.updates;
        check.flags = v.flags;
        check.reason = v.reason;
        check.daily = v.daily;
        check.day = v.day;
        // The verifier's own words for it, made by the same function for the same day.
        check.wrongCourse = v.daily && v.verdict == replay::Verdict::Mismatch &&
                            v.reason == "not the course of " + replay::FormatDate(replay::DateOfDay(v.day));
        return check;
    };
}

}  // namespace server
