/*
 * Reads a replay file, has the rules check it, and turns the verdict into an exit status and one
 * line of text, which the caller is left to print.
 */
#include "app/verify_command.h"

#include "app/replay_shelf.h"
#include "platform/common/escaped.h"
#include "replay/verify.h"

namespace app {

VerifyAnswer VerifyReplayFile(const std::string& program, const std::string& path) {
    // The status starts at 2, so the unreadable paths below set only err; a verdict that was
    // reached must set its own status, 0 or 1.
    VerifyAnswer answer;
    std::string bytes;
    std::string why;
    if (!ReadReplayFile(path, &bytes, &why)) {
        answer.err = program + ": " + platform::Escaped(path) + ": " + why + "\n";
        return answer;
    }
    const replay::Verification v = replay::Verify(bytes);
    switch (v.verdict) {
        case replay::Verdict::Verified:
            answer.status = 0;
            answer.out = "verified: score " + std::to_string(v.score) + " in " + std::to_string(v.updates) +
                         " updates\n";
            break;
        case replay::Verdict::Mismatch:
            answer.status = 1;
            answer.out = "mismatch: " + v.reason + "\n";
            break;
        case replay::Verdict::Unreadable:
        case replay::Verdict::NoRecordRun:  // not asked for here
            answer.err = program + ": " + platform::Escaped(path) + ": " + v.reason + "\n";
            break;
    }
    return answer;
}

}  // namespace app
