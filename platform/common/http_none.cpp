#include "platform/network.h"

// Builds without a network library (the page, a system without cpp-httplib).
namespace platform {

HttpReply HttpGet(const std::string&) {
    HttpReply r;
    r.error = "this build of the game has no network";
    return r;
}

HttpReply HttpPost(const std::string& url, const std::string&, const std::string&) { return HttpGet(url); }

}  // namespace platform
