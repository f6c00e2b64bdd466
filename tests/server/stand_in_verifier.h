#pragma once

#include <string>

#include "server/verify_pool.h"

// The tests' own stand-in for the game's verifier: "score=N" is a record run of N points,
// "practice score=N" a practice run, anything else is not a replay. The server never links it.
namespace server_test {

inline server::RunCheck StandInVerify(const std::string& bytes) {
    server::RunCheck c;
    std::string text = bytes;
    bool practice = text.rfind("practice ", 0) == 0;
    if (practice) text = text.substr(9);
    if (text.rfind("score=", 0) != 0 || text.size() < 7) {
        c.reason = "not a replay";
        return c;
    }
    uint32_t score = 0;
    for (size_t i = 6; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) score = score * 10 + (text[i] - '0');
    c.verified = true;
    c.recordRun = !practice;
    c.score = score;
    c.updates = score * 3;
    return c;
}

}  // namespace server_test
