/*
 * Adapts the game's replay verifier to the pool's callback: the raw bytes go in with a cap on
 * updates, and verdict, score and reason come out as a RunCheck.
 */
#include "server/replay_check.h"

#include "replay/verify.h"

namespace server {

Verifier ReplayVerifier() {
    return [](const std::string& bytes) {
        replay::Verification v = replay::Verify(bytes, kMaxUpdates);
        RunCheck check;
        check.verified = v.verdict == replay::Verdict::Verified;
        check.recordRun = v.recordRun;
        check.score = v.score;
        check.updates = v.updates;
        check.flags = v.flags;
        check.reason = v.reason;
        return check;
    };
}

}  // namespace server
