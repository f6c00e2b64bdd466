#include "server/replay_check.h"

#include "replay/verify.h"

namespace server {

Verifier ReplayVerifier() {
    return [](const std::string& bytes) {
        replay::Verification v = replay::Verify(bytes, kMaxUpdates, true);
        RunCheck check;
        // A run that says of itself it is practice is turned away unplayed, as a practice run.
        check.verified = v.verdict == replay::Verdict::Verified || v.verdict == replay::Verdict::NoRecordRun;
        check.recordRun = v.recordRun;
        check.score = v.score;
        check.updates = v.updates;
        check.flags = v.flags;
        check.reason = v.reason;
        return check;
    };
}

}  // namespace server
