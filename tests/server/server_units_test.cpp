// The server's pieces that need no database: names, rate limits, escaping, options.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <thread>
#include <vector>

#include "parse/player_name.h"
#include "replay/format.h"
#include "server/digest.h"
#include "server/access_log.h"
#include "server/metrics.h"
#include "server/options.h"
#include "server/proxies.h"
#include "server/rate_limiter.h"
#include "server/service.h"
#include "server/store_writer.h"
#include "server/text.h"

namespace {

// A game's key is what every stored board holds for its runs: the same bytes, the same key,
// from the file or from the replay read from it, now and in every later server.
TEST(ServerGameKey, AStoredGamesKeyNeverChanges) {
    std::ifstream in(KD_SOURCE_DIR "/tests/golden/level_up.1.kdreplay", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    replay::Replay game;
    std::string why;
    ASSERT_TRUE(replay::Decode(bytes, &game, &why)) << why;
    auto hex = [](const std::string& key) {
        std::string out;
        for (unsigned char c : key) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
        return out;
    };
    EXPECT_EQ(hex(server::GameKey(bytes)), "2b238b972b9e9bb6abee0f64435282c731b039f0c671b5b6eb520fe957ece710");
    EXPECT_EQ(server::GameKey(game), server::GameKey(bytes));
    EXPECT_EQ(hex(server::GameKey(std::string("not a replay"))), hex(server::Sha256("not a replay")));
}

TEST(ServerNames, KeepsPlainNamesAndRefusesTheRest) {
    struct Case {
        const char* raw;
        const char* clean;  // nullptr: refused
    };
    const Case cases[] = {
        {"Ann", "Ann"},
        {"  Ann Lee  ", "Ann Lee"},
        {"a-b_c.d 09", "a-b_c.d 09"},
        {"0123456789abcdef", "0123456789abcdef"},
        {"  0123456789abcdef  ", "0123456789abcdef"},  // 16 once trimmed
        {"0123456789abcdefg", nullptr},               // 17
        {"", nullptr},
        {"    ", nullptr},
        {"<script>", nullptr},
        {"'; DROP TABLE runs; --", nullptr},
        {"tab\there", nullptr},
        {"new\nline", nullptr},
        {"J\xc3\xbcrgen", nullptr},  // letters beyond ASCII are not on the list
    };
    for (const Case& c : cases) {
        std::string name = "unchanged";
        bool ok = parse::CleanPlayerName(c.raw, &name);
        EXPECT_EQ(ok, c.clean != nullptr) << c.raw;
        EXPECT_EQ(name, c.clean ? c.clean : "unchanged") << c.raw;
    }
    std::string name;
    EXPECT_FALSE(parse::CleanPlayerName(std::string("ab\0cd", 5), &name));
}

TEST(ServerRateLimits, BurstOfThreeThenOneEveryTenSecondsAndNeverSevenInAMinute) {
    server::RateLimiter limiter({6, 3});
    const int64_t s = 1000;
    // Three at once, then the fourth waits the ten seconds a token takes.
    EXPECT_EQ(limiter.Admit("a", 0), 0u);
    EXPECT_EQ(limiter.Admit("a", 0), 0u);
    EXPECT_EQ(limiter.Admit("a", 0), 0u);
    EXPECT_EQ(limiter.Admit("a", 0), 10u);
    EXPECT_EQ(limiter.Admit("a", 9 * s), 1u);
    // Another address has its own bucket.
    EXPECT_EQ(limiter.Admit("b", 9 * s), 0u);
    // One every ten seconds goes through: the 4th, 5th and 6th of the minute.
    EXPECT_EQ(limiter.Admit("a", 10 * s), 0u);
    EXPECT_EQ(limiter.Admit("a", 20 * s), 0u);
    EXPECT_EQ(limiter.Admit("a", 30 * s), 0u);
    // The bucket refills, but a seventh post within the minute of the first waits for it to pass.
    EXPECT_EQ(limiter.Admit("a", 55 * s), 5u);
    EXPECT_EQ(limiter.Admit("a", 60 * s), 0u);
}

TEST(ServerRateLimits, AMinuteEndsOnItsMillisecondAndIdlingRefillsNoMoreThanTheBurst) {
    const int64_t s = 1000;
    // Six a minute with a burst as big: the seventh waits for the first to leave its minute.
    server::RateLimiter minute({6, 6});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(minute.Admit("a", i), 0u);
    EXPECT_EQ(minute.Admit("a", 60 * s - 1), 1u);
    EXPECT_EQ(minute.Admit("a", 60 * s), 0u);  // the first, at 0, has left the minute
    EXPECT_EQ(minute.Admit("a", 60 * s), 1u);  // the second, at 1 ms, is still in it
    EXPECT_EQ(minute.Admit("a", 60 * s + 1), 0u);

    // An hour of quiet gives back the burst, not an hour's worth of tokens.
    server::RateLimiter idle({6, 3});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(idle.Admit("a", 0), 0u);
    const int64_t later = 3600 * s;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(idle.Admit("a", later), 0u);
    EXPECT_EQ(idle.Admit("a", later), 10u);
}

TEST(ServerRateLimits, AtItsBoundTheLeastRecentlySeenAddressIsForgottenFirst) {
    server::RateLimiter limiter({6, 1, 3});
    EXPECT_EQ(limiter.Admit("a", 0), 0u);
    EXPECT_EQ(limiter.Admit("b", 1), 0u);
    EXPECT_EQ(limiter.Admit("c", 2), 0u);
    EXPECT_EQ(limiter.Admit("a", 3), 10u);  // a is seen again: now b is the least recent
    EXPECT_EQ(limiter.TrackedAddresses(), 3u);
    EXPECT_EQ(limiter.Admit("d", 4), 0u);  // b forgotten
    EXPECT_EQ(limiter.TrackedAddresses(), 3u);
    EXPECT_EQ(limiter.Admit("a", 5), 10u);  // a was kept, its post still counted
    EXPECT_EQ(limiter.Admit("c", 5), 10u);
    EXPECT_EQ(limiter.Admit("b", 6), 0u);   // b starts again
    for (int i = 0; i < 100000; ++i) limiter.Admit("spread " + std::to_string(i), 7);
    EXPECT_EQ(limiter.TrackedAddresses(), 3u);
}

TEST(ServerRateLimits, ZeroPerMinuteIsNoLimitAndIdleAddressesAreForgotten) {
    server::RateLimiter open({0, 3});
    for (int i = 0; i < 100; ++i) EXPECT_EQ(open.Admit("a", 0), 0u);

    server::RateLimiter limiter({6, 3});
    for (int i = 0; i < 5000; ++i) limiter.Admit("addr" + std::to_string(i), 0);
    EXPECT_EQ(limiter.TrackedAddresses(), 5000u);
    for (int i = 0; i < 5000; ++i) limiter.Admit("later", 120 * 1000);
    EXPECT_LT(limiter.TrackedAddresses(), 100u);  // memory stays bounded under a spread of addresses
}

TEST(ServerText, EscapesEverythingThatCouldBreakOutOfItsPlace) {
    EXPECT_EQ(server::HtmlEscape("<script>alert('x')&\"</script>"),
              "&lt;script&gt;alert(&#39;x&#39;)&amp;&quot;&lt;/script&gt;");
    EXPECT_EQ(server::JsonString("a\"b\\c\n<\x01\xff"), "\"a\\\"b\\\\c\\u000a\\u003c\\u0001\\u00ff\"");
    EXPECT_EQ(server::UtcTime(0), "1970-01-01 00:00");
    EXPECT_EQ(server::UtcTime(1798053600), "2026-12-23 19:20");
    EXPECT_EQ(server::UtcTime(4102444799), "2099-12-31 23:59");
    EXPECT_EQ(server::UtcTime(951782400), "2000-02-29 00:00");
}

TEST(ServerOptions, ReadsEachOptionAndRefusesBadOnes) {
    server::Options o;
    std::string error;
    ASSERT_TRUE(server::ParseOptions({"--listen", "[::1]:0", "--db=postgresql://board", "--workers", "4",
                                      "--posts-per-minute", "0", "--trusted-proxy", "10.0.0.0/8",
                                      "--trusted-proxy=fd00::/8"},
                                     &o, &error))
        << error;
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.db, "postgresql://board");
    EXPECT_EQ(o.workers, 4u);
    EXPECT_EQ(o.limits.perMinute, 0u);
    EXPECT_EQ(o.trustedProxies.size(), 2u);
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--listen", "8080"}, {"--listen", "host:99999"}, {"--workers", "0"}, {"--workers"}, {"--what"},
             {"--trusted-proxy", "10.0.0.0/33"}, {"--trusted-proxy", "example.org"}, {"--trusted-proxy", "::/129"},
             // A leading zero, refused as everywhere else (parse/whole_number.h).
             {"--workers", "04"}, {"--listen", "127.0.0.1:08080"}, {"--posts-per-minute", "00"}, {"--burst", "+3"}}) {
        server::Options ignored;
        EXPECT_FALSE(server::ParseOptions(bad, &ignored, &error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
    // A bare --behind-proxy trusted anyone's X-Forwarded-For: refused, pointing to its safe form.
    server::Options ignored;
    EXPECT_FALSE(server::ParseOptions({"--behind-proxy"}, &ignored, &error));
    EXPECT_NE(error.find("--trusted-proxy"), std::string::npos) << error;
}

TEST(ServerProxies, ThePosterIsTheRightmostHopThatIsNoProxyOfOursAndOnlyFromOne) {
    std::vector<server::Cidr> trusted(2);
    ASSERT_TRUE(server::ParseCidr("10.0.0.0/8", &trusted[0]));
    ASSERT_TRUE(server::ParseCidr("fd00::/8", &trusted[1]));
    struct Case {
        const char* what;
        const char* peer;
        std::vector<std::string_view> lines;
        const char* poster;
    };
    const Case cases[] = {
        {"an untrusted peer's header is ignored", "203.0.113.9", {"1.2.3.4"}, "203.0.113.9"},
        {"a proxy's one hop", "10.0.0.1", {"198.51.100.7"}, "198.51.100.7"},
        {"what the client wrote is left of the hop the proxy saw", "10.0.0.1", {"1.2.3.4, 198.51.100.7"},
         "198.51.100.7"},
        {"proxies of ours on the right are passed over", "10.0.0.1", {"1.2.3.4, 198.51.100.7, 10.9.9.9"},
         "198.51.100.7"},
        {"a second header line is read after the first", "10.0.0.1", {"1.2.3.4", "198.51.100.7"}, "198.51.100.7"},
        {"a client's own line before the proxy's", "10.0.0.1", {"6.6.6.6", "1.2.3.4,198.51.100.7"}, "198.51.100.7"},
        {"an IPv6 hop in one spelling", "fd00::1", {"2001:DB8:0:0::5"}, "2001:db8::5"},
        {"a mapped IPv4 peer is the IPv4 one", "::ffff:10.1.1.1", {"198.51.100.7"}, "198.51.100.7"},
        {"every hop ours: the leftmost", "10.0.0.1", {"10.1.1.1, 10.2.2.2"}, "10.1.1.1"},
        {"no header from a proxy: the proxy", "10.0.0.1", {}, "10.0.0.1"},
        {"empty items are skipped", "10.0.0.1", {"198.51.100.7, ,"}, "198.51.100.7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server::PosterAddress(server::CanonicalAddress(c.peer), c.lines, trusted), c.poster) << c.what;
    }
    EXPECT_TRUE(server::IsTrustedProxy(trusted, "10.255.255.255"));
    EXPECT_FALSE(server::IsTrustedProxy(trusted, "11.0.0.0"));
    EXPECT_FALSE(server::IsTrustedProxy(trusted, "fe00::1"));
    // One IPv6 block of 64 is one poster: its owner may spread over all of it.
    EXPECT_EQ(server::LimitKey("2001:db8:1:2:aaaa::1"), server::LimitKey("2001:db8:1:2:bbbb::9"));
    EXPECT_NE(server::LimitKey("2001:db8:1:2::1"), server::LimitKey("2001:db8:1:3::1"));
    EXPECT_EQ(server::LimitKey("198.51.100.7"), "198.51.100.7");
}

}  // namespace

namespace {

TEST(ServerLog, LinesKeepToOneLineAndTheirFieldsWhateverARequestHolds) {
    server::RequestRecord r;
    r.method = "GET";
    r.target = "/x\"y\n\\z";
    r.status = 404;
    r.bytes = 27;
    r.ms = 0.25;
    r.peer = "10.0.0.1";
    r.client = "203.0.113.9";
    r.userAgent = "curl\"/8";
    const int64_t at = 1798934400123;  // 2027-01-03 00:00:00.123 UTC
    EXPECT_EQ(server::CombinedLine(r, at),
              "203.0.113.9 - - [03/Jan/2027:00:00:00 +0000] \"GET /x\\x22y\\x0A\\x5Cz HTTP/1.1\" 404 27 \"-\" "
              "\"curl\\x22/8\" 0.250\n");
    EXPECT_EQ(server::JsonLine(r, at),
              "{\"time\":\"2027-01-03T00:00:00.123Z\",\"address\":\"203.0.113.9\",\"method\":\"GET\","
              "\"path\":\"/x\\\"y\\u000a\\\\z\",\"status\":404,\"bytes\":27,\"ms\":0.250,\"referer\":\"\","
              "\"user_agent\":\"curl\\\"/8\"}\n");
    server::PostVerdict v;
    v.address = "10.0.0.1";
    v.name = "ann";
    v.status = 400;
    v.reason = "\"digest differs at update 1200\"";
    v.ms = 1.5;
    EXPECT_EQ(server::PostLine(v, at, server::LogFormat::Combined),
              "post [03/Jan/2027:00:00:00 +0000] 10.0.0.1 \"ann\" 400 refused \"digest differs at update 1200\" 1.500\n");
    v.status = 201;
    v.id = 7;
    v.score = 1234;
    v.rank = 3;
    EXPECT_EQ(server::PostLine(v, at, server::LogFormat::Json),
              "{\"time\":\"2027-01-03T00:00:00.123Z\",\"post\":\"ann\",\"address\":\"10.0.0.1\",\"status\":201,"
              "\"id\":7,\"score\":1234,\"rank\":3,\"ms\":1.500}\n");
}

// Lines "/t<thread>/<n>", each thread's numbers from 0: which arrived, in whose order.
struct Arrived {
    std::vector<std::vector<int>> of;  // by thread
    int lines = 0;
};
Arrived Read(const std::string& text) {
    Arrived a;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line); ++a.lines) {
        const size_t at = line.find("\"GET /t");
        const size_t slash = line.find('/', at + 7);
        const size_t thread = std::stoul(line.substr(at + 7, slash - at - 7));
        if (a.of.size() <= thread) a.of.resize(thread + 1);
        a.of[thread].push_back(std::stoi(line.substr(slash + 1)));
    }
    return a;
}
void LogRequests(server::AccessLog& log, int thread, int count) {
    server::RequestRecord r;
    r.method = "GET";
    r.status = 200;
    r.peer = "127.0.0.1";
    for (int i = 0; i < count; ++i) {
        const std::string target = "/t" + std::to_string(thread) + "/" + std::to_string(i);
        r.target = target;
        log.Request(r);
    }
}

TEST(ServerLog, QueuedLinesAllArriveInTheOrderEachThreadMadeThem) {
    std::string out;
    int batches = 0;
    server::AccessLog log(server::LogFormat::Combined, [&](const std::string& lines) {
        out += lines;
        ++batches;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&log, t] { LogRequests(log, t, 5000); });
    for (auto& t : threads) t.join();
    ASSERT_TRUE(log.Finish(10000));  // what was queued is written before it returns
    EXPECT_EQ(log.Dropped(), 0u);
    const Arrived a = Read(out);
    EXPECT_EQ(a.lines, 20000);
    ASSERT_EQ(a.of.size(), 4u);
    std::vector<int> all(5000);
    std::iota(all.begin(), all.end(), 0);
    for (const auto& mine : a.of) EXPECT_EQ(mine, all);
    EXPECT_LT(batches, 20000);  // gathered, not a write a line
    LogRequests(log, 0, 1);     // after the end: dropped, counted
    EXPECT_EQ(log.Dropped(), 1u);
}

// An output that takes nothing (a pipe nobody reads) until it is let go.
struct StuckOutput {
    std::mutex mutex;
    std::condition_variable changed;
    bool stuck = true;
    std::string out;
};

TEST(ServerLog, AStuckOutputNeverHoldsTheThreadsThatLogTheyDropAndCount) {
    auto o = std::make_shared<StuckOutput>();
    auto log = std::make_unique<server::AccessLog>(
        server::LogFormat::Combined,
        [o](const std::string& lines) {
            std::unique_lock<std::mutex> lock(o->mutex);
            o->changed.wait(lock, [&] { return !o->stuck; });
            o->out += lines;
        },
        16 * 1024);
    LogRequests(*log, 0, 10000);  // returns: a stuck output would hang the test here
    const uint64_t dropped = log->Dropped();
    EXPECT_GT(dropped, 9000u);  // 16 KB holds some 200 lines, the writer holds one batch
    EXPECT_FALSE(log->Finish(50));  // still stuck: Finish gives up instead of waiting for ever
    {
        std::lock_guard<std::mutex> lock(o->mutex);
        o->stuck = false;
    }
    o->changed.notify_all();
    log.reset();
    // The writer, left on its own, still writes what it held; only the drops are missing.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> lock(o->mutex);
            if (Read(o->out).lines + dropped == 10000) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 500 && o.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(o.use_count(), 1);  // the writer ended, and its state went with it
    std::lock_guard<std::mutex> lock(o->mutex);
    const Arrived a = Read(o->out);
    EXPECT_EQ(a.lines + dropped, 10000u);
    ASSERT_EQ(a.of.size(), 1u);
    EXPECT_TRUE(std::is_sorted(a.of[0].begin(), a.of[0].end()));
    EXPECT_EQ(a.of[0].front(), 0);
}

TEST(ServerMetrics, RoutesHistogramsAndCountersInThePrometheusFormat) {
    const std::pair<const char*, const char*> routes[] = {
        {"/api/v1/runs?name=a", "/api/v1/runs"}, {"/api/v1/runs/12", "/api/v1/runs/ID"},
        {"/api/v1/runs/12/replay", "/api/v1/runs/ID/replay"}, {"/api/v1/top?limit=5", "/api/v1/top"},
        {"/play/index.html", "/play/"}, {"/healthz", "/healthz"}, {"/", "/"}, {"/etc/passwd", "other"}, {"", "other"}};
    for (const auto& [target, route] : routes) EXPECT_EQ(server::RouteOf(target), route) << target;

    server::Metrics m;
    m.queueDepth = [] { return 3u; };
    m.logDropped = [] { return uint64_t{7}; };
    m.Request("/api/v1/top", 200);
    m.Request("/api/v1/top?limit=2", 200);
    m.Request("/nowhere", 404);
    m.post.Observe(0.003);
    m.post.Observe(40);
    ++m.dbErrors;
    const std::string text = m.Text();
    for (const char* line : {"kippeldash_http_requests_total{route=\"/api/v1/top\",status=\"200\"} 2\n",
                             "kippeldash_http_requests_total{route=\"other\",status=\"404\"} 1\n",
                             "kippeldash_verify_queue_depth 3\n", "kippeldash_post_seconds_bucket{le=\"0.0025\"} 0\n",
                             "kippeldash_post_seconds_bucket{le=\"0.005\"} 1\n",
                             "kippeldash_post_seconds_bucket{le=\"30\"} 1\n",
                             "kippeldash_post_seconds_bucket{le=\"+Inf\"} 2\n", "kippeldash_post_seconds_count 2\n",
                             "kippeldash_post_seconds_sum 40.003\n", "kippeldash_db_errors_total 1\n",
                             "kippeldash_verify_seconds_count 0\n", "kippeldash_access_log_dropped_total 7\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
}

TEST(ServerStoreFailures, TheCauseIsSaidInAFewWordsNeverTheMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"database or disk is full", "the board's disk is full"},
        {"could not extend file \"base/16384/2619\": No space left on device", "the board's disk is full"},
        {"attempt to write a readonly database", "the board's database is read-only"},
        {"disk I/O error", "the board's disk failed a write"},
        {"database is locked", "the board's database is busy"},
        {"cannot connect to PostgreSQL: connection refused", "the database cannot be reached"},
        {"syntax error near \"DROP\" in /var/lib/x.db", "the database failed"},
    };
    for (const auto& [message, cause] : cases) EXPECT_EQ(server::StoreFailureCause(message), cause) << message;
}

// The writer's batches: what is handed over while a commit is under way goes into the next one
// together; a commit that fails is told to every run in it, and the writer goes on.
TEST(ServerStoreWriter, RunsWaitingShareACommitAndAFailedOneIsToldToEachOfThem) {
    std::mutex m;
    std::condition_variable cv;
    bool held = true;
    std::vector<size_t> sizes;
    server::StoreWriter writer([&](std::vector<server::StoreWriter::Pending>& batch) {
        std::unique_lock<std::mutex> lock(m);
        sizes.push_back(batch.size());
        cv.notify_all();
        cv.wait(lock, [&] { return !held || sizes.size() > 1; });
        if (batch.size() == 3) throw server::StoreError("disk I/O error");
        for (auto& p : batch) p.result = {static_cast<int64_t>(p.run.score), 1};
    });
    std::vector<std::string> told;
    auto done = [&](const server::Inserted& in, std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(m);
        told.push_back(error ? "error" : std::to_string(in.id));
        cv.notify_all();
    };
    auto run = [](uint32_t score) {
        server::NewRun r;
        r.score = score;
        return r;
    };
    writer.Add(run(1), done);  // taken at once, held in its commit
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return sizes.size() == 1; });
    }
    for (uint32_t score : {2, 3, 4}) writer.Add(run(score), done);
    {
        std::lock_guard<std::mutex> lock(m);
        held = false;
    }
    cv.notify_all();
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return told.size() == 4; });
    }
    writer.Add(run(5), done);
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return told.size() == 5; });
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 3, 1}));
    EXPECT_EQ(told, (std::vector<std::string>{"1", "error", "error", "error", "5"}));
}

}  // namespace
