// kippeldash-server: the leaderboard. Opens (and upgrades) the database, then serves until
// killed; every 201 it gave is on disk by then.
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/version.h"
#include "platform/process.h"
#include "server/access_log.h"
#include "server/admin.h"
#include "server/http_server.h"
#include "server/metrics.h"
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
        // The store's writers commit (and ask a post's ban and game as they do); the workers
        // ask those of a file its re-play refused; the request threads read.
        store = OpenStore(options.db, static_cast<int>(options.dbConnections));
    } catch (const StoreError& e) {
        std::fprintf(stderr, "kippeldash-server: %s\n", e.what());
        return 1;
    }
    VerifyPool pool(ReplayVerifier(), workers, options.queue);
    RateLimiter limiter(options.limits);
    Service service(*store, pool, limiter, SystemClocks(), options.verifyTimeoutS * 1000);
    Metrics metrics;
    metrics.queueDepth = [&pool] { return pool.Waiting(); };
    AccessLog log(options.accessLog == "json" ? LogFormat::Json
                  : options.accessLog == "off" ? LogFormat::Off
                                               : LogFormat::Combined,
                  stdout);
    metrics.logDropped = [&log] { return log.Dropped(); };
    service.watch.posted = [&metrics, &log](const PostVerdict& v) {
        metrics.post.Observe(v.ms / 1000);
        if (v.status == 201) ++metrics.runsStored;
        log.Post(v);
    };
    service.watch.checked = [&metrics](double seconds) { metrics.verify.Observe(seconds); };
    service.watch.storeFailed = [&metrics] { ++metrics.dbErrors; };
    service.servesGame = !options.webDir.empty();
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
    http.onRequest = [&metrics, &log](const RequestRecord& r) {
        metrics.Request(r.target, r.status);
        // A post refused for its length never reaches the service: its verdict is told here.
        if (r.status == 413 && RouteOf(r.target) == "/api/v1/runs") {
            PostVerdict v;
            v.address = std::string(r.client.empty() ? r.peer : r.client);
            v.status = 413;
            v.reason = "\"a replay is at most 64 KB\"";
            v.ms = r.ms;
            metrics.post.Observe(r.ms / 1000);
            log.Post(v);
        }
        log.Request(r);
    };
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
    // The figures on an address of their own, for the operator's scraper alone.
    std::unique_ptr<HttpServer> figures;
    std::thread figuresThread;
    if (options.metricsPort >= 0) {
        HttpOptions f;
        f.threads = 1;
        f.loopThreads = 1;
        f.maxConnections = 64;
        f.metricsOnly = [&metrics] { return metrics.Text(); };
        figures = std::make_unique<HttpServer>(service, f);
        const int at = figures->Bind(options.metricsHost, options.metricsPort, &why);
        if (at < 0) {
            std::fprintf(stderr, "kippeldash-server: %s\n", why.c_str());
            return 1;
        }
        std::printf("kippeldash-server: metrics on %s\n", HostPort(options.metricsHost, at).c_str());
        figuresThread = std::thread([&figures] { figures->Run(); });
    }
    // SIGTERM, SIGINT: no new connection; the posts under way are answered after their
    // commits, within the grace; then the request threads finish as the server goes.
    server.DrainOnSignals(options.stopGraceS * 1000, [](int signal) {
        std::fprintf(stderr, "kippeldash-server: %s: answering the requests under way, then stopping\n",
                     signal == SIGINT ? "SIGINT" : "SIGTERM");
    });
    std::printf("kippeldash-server: listening on %s, schema version %d, %u workers\n",
                HostPort(options.host, port).c_str(), store->SchemaVersion(), workers);
    std::fflush(stdout);
    const bool served = server.Run();
    made.reset();  // the requests under way end here, their commits with them
    // What is left is short and bounded; a second SIGTERM must not cut it off.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    if (figures) {
        figures->Stop();
        figuresThread.join();
    }
    // The lines still queued, written before the process goes.
    if (!log.Finish(5000)) std::fprintf(stderr, "kippeldash-server: the access log's output took nothing for 5 s\n");
    if (log.Dropped() > 0) {
        std::fprintf(stderr, "kippeldash-server: %llu access lines dropped: the output did not keep up\n",
                     static_cast<unsigned long long>(log.Dropped()));
    }
    std::fprintf(stderr, "kippeldash-server: stopped\n");
    return served ? 0 : 1;
}
