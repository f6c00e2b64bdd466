#pragma once

#include <string>

namespace app {

// --verify FILE, for the game and the runner alike: the line for people and the exit status,
// 0 verified ("verified: score N in U updates" on out), 1 the rules disagree with the file
// ("mismatch: ..." on out), 2 the file cannot be read as a replay (the reason on err).
struct VerifyAnswer {
    int status = 2;
    std::string out, err;
};
VerifyAnswer VerifyReplayFile(const std::string& program, const std::string& path);

}  // namespace app
