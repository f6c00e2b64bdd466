#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/proxies.h"
#include "server/rate_limiter.h"

namespace server {

struct Options {
    bool help = false, version = false;
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db = "sqlite:leaderboard.db";
    uint32_t workers = 0;  // 0: one a core
    uint32_t queue = 64;
    int threads = 128;  // reads waiting on the database at once (a post takes none)
    uint32_t dbConnections = 16;
    uint32_t verifyTimeoutS = 20;
    RateLimits limits;
    std::vector<Cidr> trustedProxies;  // --trusted-proxy CIDR, repeated
    uint32_t maxConnections = 10000, connectionsPerAddress = 64;
    uint32_t requestTimeoutS = 5, idleTimeoutS = 10;
    std::string webDir;  // --web DIR
    std::string accessLog = "combined";  // combined, json or off
    std::string metricsHost;             // --metrics-listen: none unless given
    int metricsPort = -1;
    uint32_t stopGraceS = 10;  // SIGTERM: how long posts in flight have to be answered
};

// "--name value" or "--name=value"; false with one line in *error.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);
// "127.0.0.1:8080", "[::1]:8080", ":8080" (every address).
bool ParseListen(const std::string& text, std::string* host, int* port);

std::string UsageText();

}  // namespace server
