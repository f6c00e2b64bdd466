// kippeldash-server: the leaderboard. Opens (and upgrades) the database, then serves until
// killed; every 201 it gave is on disk by then.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/version.h"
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
    http.behindProxy = options.behindProxy;
    http.webDir = options.webDir;
    std::unique_ptr<HttpServer> made;
    try {
        made = std::make_unique<HttpServer>(service, http);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "kippeldash-server: %s\n", e.what());
        return 1;
    }
    HttpServer& server = *made;
    int port = server.Bind(options.host, options.port);
    if (port < 0) {
        std::fprintf(stderr, "kippeldash-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::printf("kippeldash-server: listening on %s:%d, schema version %d, %u workers\n", options.host.c_str(),
                port, store->SchemaVersion(), workers);
    std::fflush(stdout);
    return server.Run() ? 0 : 1;
}
