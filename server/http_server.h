#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/proxies.h"
#include "server/service.h"

// The service on HTTP: an event loop (Boost.Beast over Asio) where a connection waiting or
// sending slowly costs a few kilobytes and no thread. Every request is bounded in time and
// size, the connections in number; a read that may wait on the database runs on a pool of
// request threads, a post is handed to the service (which calls back once it is checked and
// stored), the rest is answered on the loop.
namespace server {

// One request answered, for the log and the figures.
struct RequestRecord {
    std::string_view method, target;  // target: the path and query as sent
    int status = 0;
    size_t bytes = 0;   // the answer's body
    double ms = 0;      // from the request's first byte to the answer's last
    std::string_view peer, client;  // the connection's address; the poster's (behind a proxy)
    unsigned version = 11;          // HTTP/1.1
    std::string_view referer, userAgent;
};

struct HttpOptions {
    int threads = 128;    // reads waiting on the database at once (a post takes none)
    int loopThreads = 2;  // threads of the event loop (the server: one a core it may use)
    std::vector<Cidr> trustedProxies;  // their X-Forwarded-For names the poster
    std::string webDir;   // the game's page (the web build) to serve at /play/, or none
    uint32_t maxConnections = 10000;
    uint32_t connectionsPerAddress = 64;  // a trusted proxy's are not counted
    uint32_t requestMs = 5000;  // from a request's first byte to its last
    uint32_t idleMs = 10000;    // a kept connection between requests
    uint32_t writeMs = 10000;   // to send an answer
    size_t headerBytes = 8 * 1024;
    size_t headerLines = 64;
    // Called on the loop after each answer is sent (the access log, counters); keep it short.
    std::function<void(const RequestRecord&)> onRequest;
    // GET /metrics answers this text (the Prometheus format) and nothing else is served: a
    // server of its own on --metrics-listen, never the board's address.
    std::function<std::string()> metricsOnly;
};

class HttpServer {
public:
    // Throws std::runtime_error when options.webDir holds no index.html.
    HttpServer(Service& service, HttpOptions options);
    ~HttpServer();
    // The port bound (the one chosen for port 0), or -1 with the cause in *error.
    int Bind(const std::string& host, int port, std::string* error = nullptr);
    // Serves until Stop; the calling thread is one of the loop's.
    bool Run();
    // Ends at once: connections are dropped, requests being checked are not answered.
    void Stop();
    // Ends gently: no new connection; each kept one closes after the answer it owes, or at
    // once when idle; Run returns when none is left or after graceMs, whichever comes first.
    void Drain(uint32_t graceMs);
    // SIGTERM and SIGINT drain the server (above); told() runs on the loop as it begins.
    void DrainOnSignals(uint32_t graceMs, std::function<void(int signal)> told);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "127.0.0.1:8080", "[::1]:8080": an address and port as a URL writes them.
std::string HostPort(const std::string& host, int port);

}  // namespace server
