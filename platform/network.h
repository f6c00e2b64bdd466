#pragma once

#include <string>

// One HTTP request to a leaderboard: http:// or https:// (OpenSSL; WinHTTP on Windows). Blocks for a few seconds
// at most, the whole answer included, so it belongs on a thread of its own; an answer longer
// than a board's can be (256 KB) is cut off with an error. Builds without a network library
// answer every request with an error.
namespace platform {

struct HttpReply {
    int status = 0;     // 0: no answer (then error says why)
    std::string body;
    std::string error;  // one line
};

HttpReply HttpGet(const std::string& url);
HttpReply HttpPost(const std::string& url, const std::string& body, const std::string& contentType);

}  // namespace platform
