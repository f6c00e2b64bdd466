#pragma once

#include <memory>
#include <string>

#include "server/service.h"

// The service on HTTP (cpp-httplib): routes, bounded reads, headers, errors as JSON.
namespace server {

struct HttpOptions {
    int threads = 16;            // connections served at once
    bool behindProxy = false;    // the poster's address is the last of X-Forwarded-For
    std::string webDir;          // the game's page (the web build) to serve at /play/, or none
};

class HttpServer {
public:
    // Throws std::runtime_error when options.webDir holds no index.html.
    HttpServer(Service& service, HttpOptions options);
    ~HttpServer();
    // The port bound (the one chosen for port 0), or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop; false when the socket fails.
    bool Run();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
