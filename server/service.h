#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "server/rate_limiter.h"
#include "server/board_store.h"
#include "server/verify_pool.h"

// What each address of the API answers, apart from HTTP itself, so that tests and the fuzz
// target reach every path without a socket.
namespace server {

constexpr size_t kMaxReplayBytes = 64 * 1024;
constexpr int kDefaultTop = 10, kMaxTop = 100;
constexpr int64_t kTopCacheMs = 1000;
constexpr size_t kMaxCachedBoards = 4096;  // every day may be asked for: the boards kept are bounded

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct Clocks {
    std::function<int64_t()> wallSeconds;  // seconds since 1970: when a run was stored, and the daily
                                           // board's today
    std::function<int64_t()> steadyMs;     // for the rate limits
};
Clocks SystemClocks();

// A post as answered, for its line in the log.
struct PostVerdict {
    std::string address, name;  // name as sent, "" for none
    int status = 0;
    int64_t id = 0, rank = 0;   // a stored run's
    uint32_t score = 0;
    std::string reason;         // a refusal's "error", as the JSON string it was sent as
    double ms = 0;
};

// What the service tells the log and the figures as it answers; each may be left empty.
struct ServiceWatch {
    std::function<void(const PostVerdict&)> posted;
    std::function<void(double seconds)> checked;  // a post's wait for its re-play
    std::function<void()> storeFailed;
};

class Service {
public:
    Service(Store& store, VerifyPool& verifier, RateLimiter& limiter, Clocks clocks, uint32_t verifyTimeoutMs);
    ~Service();  // after the posts handed to the workers and the store are done with
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Set before serving.
    ServiceWatch watch;
    bool servesGame = false;  // the game's page at /play/: each run on the board page gets a "watch"

    // POST /api/v1/runs?name=NAME: address is the poster's, for the rate limit alone. No
    // thread waits for it: answered calls back once, on the thread that decided (the caller's
    // for what needs neither the store nor a check; else a verify worker's, the store
    // writer's once the run's commit is durable, or the deadline's).
    void PostRun(std::optional<std::string> name, std::string body, std::string address,
                 std::function<void(Reply)> answered);
    // The same, waited for.
    Reply PostRun(const std::optional<std::string>& name, const std::string& body, const std::string& address);
    // GET /api/v1/top?limit=N&period=all|week|day
    Reply Top(const std::optional<std::string>& limit, const std::optional<std::string>& period);
    // The same when it needs no store: a bad query, or the board answered within the second.
    std::optional<Reply> TopWithoutStore(const std::optional<std::string>& limit,
                                         const std::optional<std::string>& period);
    // GET /api/v1/daily?date=YYYY-MM-DD&limit=N: that day's daily board (today's, UTC, without
    // a date), answered and kept as the others are.
    Reply Daily(const std::optional<std::string>& limit, const std::optional<std::string>& date);
    std::optional<Reply> DailyWithoutStore(const std::optional<std::string>& limit,
                                           const std::optional<std::string>& date);
    // GET /api/v1/runs/ID and GET /api/v1/runs/ID/replay
    Reply Run(const std::string& id);
    Reply RunReplay(const std::string& id);
    // GET /?period=...: the board as a page
    Reply Page(const std::optional<std::string>& period);
    // GET /healthz
    Reply Health();

private:
    using Clock = std::chrono::steady_clock;
    struct Posting;
    // What refuses a post before it is checked, on the caller's thread; nothing when it goes on.
    std::optional<Reply> Admitted(Posting& post);
    // On a worker: the game's key and its re-play, then the store, which asks the ban.
    void Check(const std::shared_ptr<Posting>& post);
    std::optional<Reply> Refused(const RunCheck& check);
    Reply Stored(const RunCheck& check, const Inserted& stored);
    static Reply Banned();
    static Reply OnTheBoardAlready();
    // The answer, told to the watch first; Claimed: only if nothing answered the post yet.
    void Answer(Posting& post, Reply reply);
    void Claimed(Posting& post, Reply reply);
    // A store's failure: 503, its cause in the reason, the message in the log.
    Reply Unavailable(const StoreError& e);

    // The posts being checked, in the order they were handed over (so their deadlines too):
    // one past its deadline is answered 503 by a thread of their own.
    void WatchDeadlines();
    std::mutex deadlineMutex_;
    std::condition_variable deadlineWake_;
    std::deque<std::pair<Clock::time_point, std::weak_ptr<Posting>>> deadlines_;
    bool stopping_ = false;
    // Posts not yet done with (each holds this service), for the end.
    std::mutex postingsMutex_;
    uint64_t postings_ = 0;
    std::condition_variable postingsDone_;

    // One board as asked for: its period, the first second of its day for a daily board (0
    // for the others), and how many runs.
    using BoardKey = std::tuple<int, int64_t, int64_t>;
    std::optional<Reply> Cached(const BoardKey& key);
    Reply Read(const BoardKey& key);

    // The boards as last answered, for a second at most: a crowd reading the board costs the
    // database one query a second. A run stored here clears it at once; one stored by another
    // server shows within the second.
    struct CachedTop {
        std::string body;
        int64_t untilMs = 0;
        bool refreshing = false;  // past its second, one reader is reading it again
    };
    std::shared_mutex cacheMutex_;  // the readers of a board kept share it
    uint64_t cacheGeneration_ = 0;  // one more at each run stored here
    std::map<BoardKey, CachedTop> topCache_;

    Store& store_;
    VerifyPool& verifier_;
    RateLimiter& limiter_;
    Clocks clocks_;
    uint32_t verifyTimeoutMs_;
    std::thread deadlineThread_;  // last: started once the rest is made
};

// What a database's message says of its cause, in a few words for the poster ("the
// board's disk is full"): never the message itself, which may name files and statements.
std::string StoreFailureCause(const std::string& message);

// The body of an error reply: {"error":"..."}.
std::string ErrorJson(const std::string& message);
// "2026-12-18 19:20" for seconds since 1970, in UTC.
std::string UtcTime(int64_t seconds);

}  // namespace server
