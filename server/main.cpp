// kippeldash-server: the leaderboard. Opens (and upgrades) the database, then serves until
// killed; every 201 it gave is on disk by then.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/version.h"
#include "platform/process.h"
#include "server/admin.h"
#include "server/http_server.h"
#include "server/options.h"
#include "server/replay_check.h"
#include "server/service.h"
#include "server/board_store.h"

int main(int argc, char** argv) {
    using namespace server;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "admin") return AdminCommand({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "backup") return BackupCommand({args.begin() + 1, args.end()});
    Options options;
    std::string error;
    if (!ParseOptions(args, &options, &error)) {
        std::fprintf(stderr, "kippeldash-server: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kippeldash-server %s\n", KD_VERSION);
        return 0;
    }
    uint32_t workers = options.workers ? options.workers : std::max(1u, std::thread::hardware_concurrency());

    std::unique_ptr<Store> store;
    try {
        // The workers only re-play: the database is the request threads' alone.
        store = OpenStore(options.db, static_cast<int>(options.dbConnections));
    } catch (const StoreError& e) {
        std::fprintf(stderr, "kippeldash-server: %s\n", e.what());
        return 1;
    }
    VerifyPool pool(ReplayVerifier(), workers, options.queue);
    RateLimiter limiter(options.limits);
    Service service(*store, pool, limiter, SystemClocks(), options.verifyTimeoutS * 1000);
    HttpOptions http;
    http.threads = options.threads;
    http.trustedProxies = options.trustedProxies;
    http.webDir = options.webDir;
    http.loopThreads = std::min(platform::UsableCores(), 16);
    http.maxConnections = options.maxConnections;
    // Every connection is a descriptor; the database's connections, the log and the listening
    // socket need some too.
    if (uint64_t files = platform::RaiseDescriptorLimit()) {
        uint64_t room = files > 64 + options.dbConnections ? files - 64 - options.dbConnections : 16;
        http.maxConnections = static_cast<uint32_t>(std::min<uint64_t>(http.maxConnections, room));
    }
    http.connectionsPerAddress = options.connectionsPerAddress;
    http.requestMs = options.requestTimeoutS * 1000;
    http.idleMs = options.idleTimeoutS * 1000;
    std::unique_ptr<HttpServer> made;
    try {
        made = std::make_unique<HttpServer>(service, http);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "kippeldash-server: %s\n", e.what());
        return 1;
    }
    HttpServer& server = *made;
    std::string why;
    int port = server.Bind(options.host, options.port, &why);
    if (port < 0) {
        std::fprintf(stderr, "kippeldash-server: %s\n", why.c_str());
        return 1;
    }
    std::printf("kippeldash-server: listening on %s, schema version %d, %u workers\n",
                HostPort(options.host, port).c_str(), store->SchemaVersion(), workers);
    std::fflush(stdout);
    return server.Run() ? 0 : 1;
}
