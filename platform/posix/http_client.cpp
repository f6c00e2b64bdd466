/*
 * Makes one blocking HTTP exchange per call and reports it as a status with a body or as an error
 * text. KdHttpRequest hands its pointers to Request, which splits the address, sets up a fresh
 * httplib client and sends. A second thread watches the clock during the send; the flags that it
 * and the receiver leave behind decide, after the join, which text the reply gets. No connection
 * outlives the call.
 */
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/network.h"

namespace platform {

namespace {

// Far above any board's answer (a board of 100 runs is about 12 KB), far below harm.
constexpr size_t kMaxAnswerBytes = 256 * 1024;
constexpr int kConnectSeconds = 3, kAnswerSeconds = 5, kWholeSeconds = 8;

// "https://host:port/base" into the part httplib connects to and the path before ours.
bool Split(const std::string& url, std::string* origin, std::string* path, std::string* error) {
    size_t scheme = url.find("://");
    std::string kind = scheme == std::string::npos ? "" : url.substr(0, scheme);
    if (kind != "http" && kind != "https") {
        *error = "the leaderboard's address must start with http:// or https://";
        return false;
    }
    size_t slash = url.find('/', scheme + 3);
    *origin = url.substr(0, slash);
    *path = slash == std::string::npos ? "/" : url.substr(slash);
    if (origin->size() <= scheme + 3) {
        *error = "the leaderboard's address names no host";
        return false;
    }
    return true;
}

std::string Said(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection: return "cannot connect";
        case httplib::Error::ConnectionTimeout: return "no answer in time";
        case httplib::Error::Read: return "the answer broke off";
        case httplib::Error::Write: return "the request broke off";
        case httplib::Error::SSLConnection: return "no secure connection";
        case httplib::Error::SSLServerVerification: return "its certificate is not trusted";
        default: return httplib::to_string(error);
    }
}

HttpReply Request(const std::string& url, const std::string* body, const std::string& contentType) {
    HttpReply reply;
    std::string origin, path;
    if (!Split(url, &origin, &path, &reply.error)) return reply;
    httplib::Client client(origin);
    client.set_connection_timeout(kConnectSeconds, 0);
    client.set_read_timeout(kAnswerSeconds, 0);
    client.set_write_timeout(kAnswerSeconds, 0);
    client.set_follow_location(false);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    client.enable_server_certificate_verification(true);
#endif
    httplib::Request request;
    request.method = body ? "POST" : "GET";
    request.path = path;
    if (body) {
        request.body = *body;
        request.set_header("Content-Type", contentType);
    }
    // The answer is read into our own string, and no further than a board's answer can be.
    std::string received;
    bool tooLong = false;
    // Returning false makes httplib abandon the transfer; the assignment sets the flag and yields
    // that false in one go. The test comes before the append, so received never passes 262144
    // bytes: at 262000, a piece of 144 still fits and one of 145 ends it.
    request.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        if (received.size() + n > kMaxAnswerBytes) return !(tooLong = true);
        received.append(data, n);
        return true;
    };
    // The timeouts bound each read, not the whole: an answer trickled a byte at a time is
    // cut off here.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false, late = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked under the lock before any wait, so a send that finished first
        // is not missed, and a stray wakeup ends nothing.
        if (!finished.wait_for(lock, std::chrono::seconds(kWholeSeconds), [&] { return done; })) {
            late = true;
            client.stop();
        }
    });
    const auto sent = std::chrono::steady_clock::now();
    httplib::Result result = client.send(request);
    // httplib reports a read that timed out and one that broke off alike, as Error::Read; the time
    // spent tells them apart.
    const bool timedOut = std::chrono::steady_clock::now() - sent >= std::chrono::seconds(kAnswerSeconds);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    // Our own two stops are asked about first: the error httplib gives for a send cut short would
    // not name the real cause.
    if (tooLong) {
        reply.error = "the answer is longer than " + std::to_string(kMaxAnswerBytes / 1024) + " KB";
    } else if (late) {
        reply.error = "no whole answer within " + std::to_string(kWholeSeconds) + " s";
    } else if (!result && result.error() == httplib::Error::Read && timedOut) {
        reply.error = "no answer within " + std::to_string(kAnswerSeconds) + " s";
    } else if (!result) {
        reply.error = Said(result.error());
    } else {
        // Any status counts as an answer, a 404 or 500 too; error stays unset.
        reply.status = result->status;
        reply.body = std::move(received);
    }
    return reply;
}

}  // namespace

}  // namespace platform

// The module's one entry (http_module.cpp opens it): body null for a GET.
extern "C" __attribute__((visibility("default"))) void KdHttpRequest(const std::string* url, const std::string* body,
                                                                     const std::string* contentType,
                                                                     platform::HttpReply* reply) {
    *reply = platform::Request(*url, body, body ? *contentType : std::string());
}
