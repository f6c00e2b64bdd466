// The page's board requests, answered later: the browser's fetch() (platform/web/web_page.js).
#include "platform/network.h"

#include <emscripten.h>

extern "C" {
int kd_web_http_start(const char* url);
int kd_web_http_length(int ticket);
int kd_web_http_take(int ticket, char* body, char* error, int capacity);
void kd_web_http_forget(int ticket);
}

namespace platform {

int HttpGetStart(const std::string& url) { return kd_web_http_start(url.c_str()); }

// A negative length returns false with the reply untouched; zero is a finished reply with an empty
// body.
bool HttpGetTake(int ticket, HttpReply* reply) {
    const int length = kd_web_http_length(ticket);
    if (length < 0) return false;
    char error[256] = {};
    // The string gets its full size first, because the take writes straight into its storage. The
    // capacity passed along is the error buffer's, not the body's.
    reply->body.assign(static_cast<size_t>(length), '\0');
    reply->status = kd_web_http_take(ticket, &reply->body[0], error, sizeof error);
    reply->error = error;
    return true;
}

void HttpGetForget(int ticket) { kd_web_http_forget(ticket); }

}  // namespace platform
