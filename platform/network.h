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

#ifdef __EMSCRIPTEN__
// The page has no threads to wait on and must not block, so there a GET is started and looked
// for once a frame (the browser's fetch(), to the same limits).
int HttpGetStart(const std::string& url);        // its ticket
bool HttpGetTake(int ticket, HttpReply* reply);  // true once, when its answer or failure came
void HttpGetForget(int ticket);                  // its answer, should it still come, dropped
#endif

}  // namespace platform
