/*
 * Answers the leaderboard's API and its web page as Reply values, apart from any socket. A posted
 * run is a shared Posting that goes from Admitted on the caller's thread to Check on a verify
 * worker, then to the store's insert callback, while WatchDeadlines races the worker; the atomic
 * claimed flag settles which of them answers. Boards are read in two steps: the WithoutStore
 * methods try the cache, and a caller handed nothing must go on to Top or Daily, because Cached
 * may have made it the board's one refresher. Storing a run empties that cache.
 */
#include "server/service.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

#include "parse/player_name.h"
#include "parse/whole_number.h"
#include "replay/daily.h"
#include "server/digest.h"
#include "server/moderation.h"
#include "server/page_pictures.h"
#include "server/periods.h"
#include "server/text.h"

namespace server {

namespace {

Reply Json(int status, std::string body) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply Error(int status, const std::string& message) { return Json(status, ErrorJson(message)); }


// A run's id or a count: digits from 1 on, as every number is read (parse/whole_number.h).
bool ParseId(const std::string& text, int64_t* id) {
    // The upper bound is eighteen nines, which fits in int64_t; "0" falls below the lower bound
    // and is refused.
    return parse::ParseWholeNumber(text, int64_t{1}, int64_t{999999999999999999}, id);
}

// No text means all time. "daily" is not taken here: Page tests for it first and the top query
// refuses it. On false, *period is left unset.
bool ParsePeriod(const std::optional<std::string>& text, Period* period) {
    if (!text || *text == "all") {
        *period = Period::All;
    } else if (*text == "week") {
        *period = Period::Week;
    } else if (*text == "day") {
        *period = Period::Day;
    } else {
        return false;
    }
    return true;
}

const char* PeriodName(Period p) {
    return p == Period::Week ? "week" : p == Period::Day ? "day" : p == Period::Daily ? "daily" : "all";
}

std::string DateText(uint32_t day) { return replay::FormatDate(replay::DateOfDay(day)); }

std::string RunJson(const RunRecord& r) {
    // Read cuts off the first character of this text to put a rank in front, so the object has to
    // begin with its brace and have at least one field.
    return "{\"id\":" + std::to_string(r.id) + ",\"name\":" + JsonString(r.name) +
           ",\"score\":" + std::to_string(r.score) + ",\"updates\":" + std::to_string(r.updates) +
           ",\"flags\":" + std::to_string(r.flags) + ",\"created\":" + std::to_string(r.created) + "}";
}

}  // namespace

// Answer takes the message back out by the length of this wrapper, so a change of shape here needs
// the same change there.
std::string ErrorJson(const std::string& message) { return "{\"error\":" + JsonString(message) + "}"; }

std::string UtcTime(int64_t seconds) {
    // Days to a civil date (proleptic Gregorian), as in Howard Hinnant's days_from_civil inverse.
    int64_t days = seconds >= 0 ? seconds / kDaySeconds : (seconds - kDaySeconds + 1) / kDaySeconds;
    // Days were rounded down, so the rest is not negative even before 1970: for -1 second, days is
    // -1 and rest is kDaySeconds - 1.
    int64_t rest = seconds - days * kDaySeconds;
    // Counts days from 1 March of year 0 instead of 1 January 1970, which puts a leap day at the
    // very end of its year. For 0 seconds, z is 719468.
    int64_t z = days + 719468;
    // The calendar repeats every 400 years, or 146097 days; the subtraction makes the division
    // round down for a negative z. 719468 gives era 4 and, below, day 135080 of that era.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365: 135080 - 92 + 3 - 0 is 134991, so year 369
    // of the era, and the next line gives day 306 of it.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March as 0; five of them from there have 153 days. Day 306 gives 10,
    // which is January, and day 1 of it.
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the year that began in March, so they belong to the next civil
    // year: 369 + 1600 + 1 is 1970.
    int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60));
    return text;
}

// Wall time can be set forward or back, so it serves only for dates; steady time never runs
// backwards, which the rate limit and the cache's expiry count on.
Clocks SystemClocks() {
    Clocks c;
    c.wallSeconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    c.steadyMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    return c;
}

std::string StoreFailureCause(const std::string& message) {
    // The tests are case-sensitive and the first match wins, so their order matters: "could not
    // write block: No space left on device" is a full disk, not a failed write.
    auto says = [&message](const char* words) { return message.find(words) != std::string::npos; };
    if (says("disk is full") || says("No space left") || says("could not extend")) return "the board's disk is full";
    if (says("readonly") || says("read-only") || says("Read-only")) return "the board's database is read-only";
    if (says("disk I/O error") || says("I/O error") || says("could not write")) {
        return "the board's disk failed a write";
    }
    if (says("locked") || says("busy")) return "the board's database is busy";
    if (says("out of memory")) return "the database is out of memory";
    if (says("cannot connect") || says("connection") || says("terminating")) return "the database cannot be reached";
    if (says("unable to open") || says("cannot open")) return "the board's database cannot be opened";
    return "the database failed";
}

// The full message goes to stderr and only its short cause to the client. Workers, the store's
// callback and readers all come through here, so storeFailed may run on several threads at once.
Reply Service::Unavailable(const StoreError& e) {
    std::fprintf(stderr, "kippeldash-server: database: %s\n", e.what());
    if (watch.storeFailed) watch.storeFailed();
    Reply r = Error(503, "the database is unavailable: " + StoreFailureCause(e.what()));
    r.headers.emplace_back("Retry-After", "5");
    return r;
}

// One post from its arrival to its answer, shared by the threads it passes through.
struct Service::Posting {
    // The count is raised before any other thread can see the post, and ~Service waits for it to
    // fall to zero; that is what keeps the service reference below valid.
    Posting(Service& s, std::optional<std::string> n, std::string b, std::string a, std::function<void(Reply)> done)
        : service(s), rawName(std::move(n)), body(std::move(b)), address(std::move(a)), answered(std::move(done)) {
        std::lock_guard<std::mutex> lock(service.postingsMutex_);
        ++service.postings_;
    }
    ~Posting() {
        // Notified with the mutex held, so that ~Service cannot wake and destroy the condition
        // variable while it is still in use. This can run under deadlineMutex_, when a lock()
        // there held the last reference; so never take deadlineMutex_ while holding
        // postingsMutex_.
        std::lock_guard<std::mutex> lock(service.postingsMutex_);
        if (--service.postings_ == 0) service.postingsDone_.notify_all();
    }
    Service& service;
    std::optional<std::string> rawName;
    std::string body, address, name, digest;
    std::function<void(Reply)> answered;
    std::atomic<bool> claimed{false};  // answered, or its check back: the deadline no longer applies
    // Set and read on the worker's thread alone, so it needs no atomic.
    bool owned = false;                // its check back: the worker's, then the store's, to answer
    // The log's time counts from started, at arrival; the deadline and the checked figure count
    // from submitted, once the post is admitted.
    Clock::time_point started = Clock::now(), submitted;
};

// Store, pool and limiter are held by reference and must outlive the service.
Service::Service(Store& store, VerifyPool& verifier, RateLimiter& limiter, Clocks clocks, uint32_t verifyTimeoutMs)
    : store_(store), verifier_(verifier), limiter_(limiter), clocks_(std::move(clocks)),
      verifyTimeoutMs_(verifyTimeoutMs), deadlineThread_([this] { WatchDeadlines(); }) {}

Service::~Service() {
    {
        // The posts go first, while the deadline thread still runs to answer late ones. The pool
        // and the store must still be working, or letting go of their callbacks, since those hold
        // the posts counted here.
        std::unique_lock<std::mutex> lock(postingsMutex_);
        postingsDone_.wait(lock, [this] { return postings_ == 0; });
    }
    {
        std::lock_guard<std::mutex> lock(deadlineMutex_);
        // Set under the mutex, so the deadline thread cannot miss it between testing the flag and
        // starting to wait.
        stopping_ = true;
    }
    deadlineWake_.notify_one();
    deadlineThread_.join();
}

// The promise lives on this stack, which works because get() returns only after the callback has
// set it. Do not call this from a verify worker or the store's writer: it could block the thread
// that has to answer.
Reply Service::PostRun(const std::optional<std::string>& name, const std::string& body,
                       const std::string& address) {
    std::promise<Reply> answer;
    std::future<Reply> reply = answer.get_future();
    PostRun(name, body, address, [&answer](Reply r) { answer.set_value(std::move(r)); });
    return reply.get();
}

void Service::PostRun(std::optional<std::string> name, std::string body, std::string address,
                      std::function<void(Reply)> answered) {
    // The check and later the store's callback share ownership of the post; deadlines_ holds it
    // weakly, so a finished post frees its body without waiting for its deadline. The callback may
    // run before PostRun returns.
    auto post = std::make_shared<Posting>(*this, std::move(name), std::move(body), std::move(address), std::move(answered));
    if (std::optional<Reply> refused = Admitted(*post)) return Answer(*post, std::move(*refused));
    post->submitted = Clock::now();
    auto check = [this, post] {
        try {
            Check(post);
        } catch (...) {
            // Answered once still: by this thread if its check was back, else unless the deadline was first.
            if (post->owned ? static_cast<bool>(post->answered) : !post->claimed.exchange(true)) {
                // Once the post is owned, claimed is already true and tells nothing, so the test
                // above looks at whether the callback is still there. Before that, the exchange
                // settles the race with the deadline.
                Answer(*post, Error(500, "the server failed"));
            }
        }
    };
    // Entered in deadlines_ only after the pool has taken it, so a refused post never gets a
    // deadline. The worker may even be done by then; the entry is then expired or claimed and is
    // dropped later.
    if (!verifier_.Submit(std::move(check))) {
        Reply r = Error(503, "too many replays waiting to be checked");
        r.headers.emplace_back("Retry-After", "5");
        return Answer(*post, std::move(r));
    }
    std::lock_guard<std::mutex> lock(deadlineMutex_);
    // The ones answered since are let go here, so that the list holds the posts under way.
    while (!deadlines_.empty()) {
        std::shared_ptr<Posting> first = deadlines_.front().second.lock();
        // Stops at the first post still under way; answered ones behind it stay until it goes.
        if (first && !first->claimed) break;
        deadlines_.pop_front();
    }
    // Not woken: it looks again within a timeout of its last look, before this one is due.
    deadlines_.emplace_back(post->submitted + std::chrono::milliseconds(verifyTimeoutMs_), post);
}

void Service::WatchDeadlines() {
    std::unique_lock<std::mutex> lock(deadlineMutex_);
    while (!stopping_) {
        if (deadlines_.empty()) {
            // Every deadline is a timeout after its post was handed over, so none that comes
            // meanwhile falls before this wait ends: no post has to wake this thread.
            deadlineWake_.wait_for(lock, std::chrono::milliseconds(verifyTimeoutMs_));
            continue;
        }
        // Copied, because the wait below releases the mutex and PostRun may then pop this entry.
        const Clock::time_point at = deadlines_.front().first;
        std::shared_ptr<Posting> post = deadlines_.front().second.lock();
        if (!post || post->claimed) {
            deadlines_.pop_front();
        } else if (Clock::now() >= at) {
            deadlines_.pop_front();
            // The answer runs the caller's callback, which may be slow or post again, and PostRun
            // takes this same mutex.
            lock.unlock();
            Reply r = Error(503, "the replay took too long to check");
            r.headers.emplace_back("Retry-After", "5");
            // The worker may have claimed the post since the test above, so the claim is made
            // again atomically; if it is lost, this reply is dropped.
            Claimed(*post, std::move(r));
            // Released before locking again, so that a last reference does not run the post's end
            // under deadlineMutex_.
            post.reset();
            lock.lock();
        } else {
            // Holding the post through the wait would keep its body in memory, and ~Service
            // waiting, until the deadline even if it were answered at once.
            post.reset();
            deadlineWake_.wait_until(lock, at);
        }
    }
}

void Service::Answer(Posting& post, Reply reply) {
    // Needed for posts refused on the caller's thread, which come here without a claim. Whoever
    // calls Answer must be the one entitled to, since nothing here stops a second answer.
    post.claimed = true;
    if (watch.posted) {
        PostVerdict v;
        v.address = post.address;
        v.name = post.rawName.value_or("");
        v.status = reply.status;
        v.ms = std::chrono::duration<double, std::milli>(Clock::now() - post.started).count();
        if (reply.status == 201) {
            // The body this service wrote: {"id":N,"score":N,"updates":N,"rank":N}.
            auto field = [&reply](const char* key) {
                // Reads the digits after the key, up to the first other character: in
                // {"id":7,"score":1200,"updates":90,"rank":3} the score key gives 1200. A missing
                // key gives 0.
                const size_t at = reply.body.find(key);
                return at == std::string::npos ? 0 : std::stoll(reply.body.substr(at + std::strlen(key)));
            };
            v.id = field("\"id\":");
            v.score = static_cast<uint32_t>(field("\"score\":"));
            v.rank = field("\"rank\":");
        } else {
            const std::string prefix = "{\"error\":";
            // Drops the nine characters of the prefix and the closing brace: {"error":"not a
            // replay"} leaves "not a replay" with its quotes and escapes, so it goes into the log
            // as one JSON string.
            v.reason = reply.body.rfind(prefix, 0) == 0 ? reply.body.substr(prefix.size(), reply.body.size() - prefix.size() - 1) : "";
        }
        watch.posted(v);
    }
    // Moved out before the call: PostRun's handler tests post.answered to learn whether an owned
    // post still needs an answer. What the callback captured is also freed here, not with the
    // post.
    std::function<void(Reply)> answered = std::move(post.answered);
    answered(std::move(reply));
}

void Service::Claimed(Posting& post, Reply reply) {
    // exchange hands back the old value, so of two threads arriving together just one sees false
    // and answers.
    if (!post.claimed.exchange(true)) Answer(post, std::move(reply));
}

std::optional<Reply> Service::Admitted(Posting& post) {
    // Asked first, so posts with an oversized body or a bad name go through the limiter too. Admit
    // gives the seconds to wait, 0 meaning go on.
    if (uint32_t wait = limiter_.Admit(post.address, clocks_.steadyMs())) {
        Reply r = Error(429, "too many posts: try again in " + std::to_string(wait) + " s");
        r.headers.emplace_back("Retry-After", std::to_string(wait));
        return r;
    }
    if (post.body.size() > kMaxReplayBytes) return Error(413, "a replay is at most 64 KB");
    // The cleaned name is what gets stored and checked for a ban; rawName stays as sent, for the
    // log.
    if (!post.rawName || !parse::CleanPlayerName(*post.rawName, &post.name)) {
        return Error(400, std::string("a name is ") + parse::kPlayerNameRule);
    }
    return std::nullopt;
}

void Service::Check(const std::shared_ptr<Posting>& post) {
    if (post->claimed) return;  // it waited past its deadline: not played
    const RunCheck check = verifier_.Check(post->body);
    // Taken before the body is moved into the run further down, and needed by the refusal path as
    // well.
    post->digest = check.key.empty() ? GameKey(post->body) : check.key;
    // The deadline can win up to this line. After it the worker, and then the store's callback,
    // must answer, however long the store takes.
    if (post->claimed.exchange(true)) return;  // answered "too long" meanwhile: nothing stored
    post->owned = true;
    if (watch.checked) watch.checked(std::chrono::duration<double>(Clock::now() - post->submitted).count());
    if (std::optional<Reply> refused = Refused(check)) {
        // A banned name, or a game on the board already, is told so before what its file is.
        try {
            // Only refused posts cost this extra query; an accepted one has its ban and duplicate
            // settled by the insert. If the query fails, the poster gets a 503 in place of the
            // refusal.
            const Store::Standing standing = store_.BannedAndKnown(post->name, post->digest);
            if (standing.banned) return Answer(*post, Banned());
            if (standing.known) return Answer(*post, OnTheBoardAlready());
        } catch (const StoreError& e) {
            return Answer(*post, Unavailable(e));
        }
        return Answer(*post, std::move(*refused));
    }
    NewRun run;
    run.name = post->name;
    run.score = check.score;
    run.updates = check.updates;
    run.flags = check.flags;
    // The time the check ended, not the time the post arrived.
    run.created = clocks_.wallSeconds();
    run.digest = post->digest;
    // The body is gone from the post after this.
    run.replay = std::move(post->body);
    if (check.daily) run.day = check.day;
    // Its name's ban and its game asked in its commit: the worker waits on nothing but the re-play.
    run.refuseBanned = true;
    // The callback outlives this call, so it copies check and shares the post; holding the post
    // also keeps the service from being destroyed before the store is done.
    store_.InsertLater(std::move(run), [this, post, check](const Inserted& stored, std::exception_ptr error) {
        if (!error) return Answer(*post, stored.banned ? Banned() : Stored(check, stored));
        try {
            // Thrown again only to sort it by type: a StoreError gets the 503 with its cause,
            // anything else a plain 500.
            std::rethrow_exception(error);
        } catch (const StoreError& e) {
            Answer(*post, Unavailable(e));
        } catch (...) {
            Answer(*post, Error(500, "the server failed"));
        }
    });
}

Reply Service::Banned() { return Error(403, "this name may not post to the board"); }
Reply Service::OnTheBoardAlready() { return Error(409, "this replay is on the board already"); }

std::optional<Reply> Service::Refused(const RunCheck& check) {
    // Tested before verified, so that a run with the wrong start is told so even if it also counts
    // as unverified.
    if (check.wrongCourse) return Error(422, check.reason + ": a daily run starts from its day's state");
    if (!check.verified) return Error(400, check.reason.empty() ? "not a replay" : check.reason);
    if (!check.recordRun) return Error(422, "a practice run does not go on the board");
    if (check.daily) {
        // A day's board takes runs while its day is today or yesterday (UTC), so that a game
        // begun before midnight still counts, and then it is closed.
        const uint32_t today = replay::DayOfUnixTime(clocks_.wallSeconds());
        // With today as day 20000, 20001 has not begun, 20000 and 19999 are taken, and 19998 is
        // closed, as 19999 < 20000. Adding to the run's day avoids today - 1, which would wrap at
        // day 0. Today is read when the check has ended.
        if (check.day > today) {
            return Error(422, "the daily run of " + DateText(check.day) + " has not begun: today is " + DateText(today));
        }
        if (check.day + 1 < today) {
            return Error(422, "the daily run of " + DateText(check.day) +
                                  " is closed: a day's board takes runs on its day and the next");
        }
    }
    return std::nullopt;
}

Reply Service::Stored(const RunCheck& check, const Inserted& stored) {
    // An id of 0 means that the insert found the game there already; the cache then stays as it
    // is.
    if (!stored.id) return OnTheBoardAlready();
    {
        std::lock_guard<std::shared_mutex> lock(cacheMutex_);
        // Every board goes, since one run can appear in several periods. Any refreshing marks go
        // with them.
        topCache_.clear();
        ++cacheGeneration_;  // a board read before this run was stored is not kept
    }
    // Answer reads id, score and rank back out of this text by their keys, so they must keep these
    // names and stay plain numbers.
    Reply r = Json(201, "{\"id\":" + std::to_string(stored.id) + ",\"score\":" + std::to_string(check.score) +
                            ",\"updates\":" + std::to_string(check.updates) +
                            ",\"rank\":" + std::to_string(stored.rank) +
                            (check.daily ? ",\"date\":\"" + DateText(check.day) + "\"" : std::string()) + "}");
    r.headers.emplace_back("Location", "/api/v1/runs/" + std::to_string(stored.id));
    return r;
}

namespace {

// limit from a query, or the error to answer.
std::optional<Reply> LimitQuery(const std::optional<std::string>& limitText, int64_t* limit) {
    *limit = kDefaultTop;
    // 1 and 100 pass; 0, 101 and anything that is not a number are refused, not clamped.
    if (limitText && (!ParseId(*limitText, limit) || *limit > kMaxTop)) {
        return Error(400, "limit is a number from 1 to " + std::to_string(kMaxTop));
    }
    return std::nullopt;
}

using BoardKey = std::tuple<int, int64_t, int64_t>;  // as Service's

// The board asked for, or the error to answer.
std::optional<Reply> TopQuery(const std::optional<std::string>& limitText,
                                     const std::optional<std::string>& periodText, BoardKey* key) {
    int64_t limit;
    Period period;
    if (std::optional<Reply> bad = LimitQuery(limitText, &limit)) return bad;
    if (!ParsePeriod(periodText, &period)) return Error(400, "period is all, week or day");
    *key = {static_cast<int>(period), 0, limit};
    return std::nullopt;
}

std::optional<Reply> DailyQuery(const std::optional<std::string>& limitText,
                                       const std::optional<std::string>& dateText, int64_t now,
                                       BoardKey* key) {
    int64_t limit;
    if (std::optional<Reply> bad = LimitQuery(limitText, &limit)) return bad;
    // Without a date the key follows the clock and changes at midnight UTC. Asking for today by
    // its date gives the same key, so both share one cached board.
    uint32_t day = replay::DayOfUnixTime(now);
    if (dateText) {
        replay::Date date;
        if (!replay::ParseDate(*dateText, &date)) return Error(400, "date is a day as YYYY-MM-DD (UTC)");
        day = replay::DayNumber(date);
    }
    *key = {static_cast<int>(Period::Daily), int64_t{day} * kDaySeconds, limit};
    return std::nullopt;
}

}  // namespace

// Nothing returned means the store is needed, and may mean that this caller has been marked as
// refresher: it must then call Top, or others go on getting the old board.
std::optional<Reply> Service::TopWithoutStore(const std::optional<std::string>& limitText,
                                              const std::optional<std::string>& periodText) {
    BoardKey key;
    if (std::optional<Reply> bad = TopQuery(limitText, periodText, &key)) return bad;
    return Cached(key);
}

Reply Service::Top(const std::optional<std::string>& limitText, const std::optional<std::string>& periodText) {
    BoardKey key;
    if (std::optional<Reply> bad = TopQuery(limitText, periodText, &key)) return std::move(*bad);
    return Read(key);
}

std::optional<Reply> Service::DailyWithoutStore(const std::optional<std::string>& limitText,
                                                const std::optional<std::string>& dateText) {
    BoardKey key;
    if (std::optional<Reply> bad = DailyQuery(limitText, dateText, clocks_.wallSeconds(), &key)) return bad;
    return Cached(key);
}

Reply Service::Daily(const std::optional<std::string>& limitText, const std::optional<std::string>& dateText) {
    BoardKey key;
    if (std::optional<Reply> bad = DailyQuery(limitText, dateText, clocks_.wallSeconds(), &key)) return std::move(*bad);
    return Read(key);
}

// Looks first under the shared lock, so readers of a fresh board do not hold each other up, and
// takes the exclusive lock only when a mark may have to be set.
std::optional<Reply> Service::Cached(const BoardKey& key) {
    const int64_t nowMs = clocks_.steadyMs();
    {
        std::shared_lock<std::shared_mutex> reading(cacheMutex_);
        auto cached = topCache_.find(key);
        if (cached == topCache_.end()) return std::nullopt;
        if (nowMs < cached->second.untilMs || cached->second.refreshing) return Json(200, cached->second.body);
    }
    std::lock_guard<std::shared_mutex> lock(cacheMutex_);
    // Looked up again, because between the two locks a run may have cleared the cache or another
    // reader may have renewed or claimed this board.
    auto cached = topCache_.find(key);
    if (cached == topCache_.end()) return std::nullopt;
    if (nowMs < cached->second.untilMs) return Json(200, cached->second.body);
    // Past its second: one reader reads the board again, the rest have the last one meanwhile
    // instead of all of them asking the database at once.
    if (cached->second.refreshing) return Json(200, cached->second.body);
    // Cleared by Read, whether it succeeds or fails, or lost when the cache is cleared.
    cached->second.refreshing = true;
    return std::nullopt;
}

Reply Service::Read(const BoardKey& key) {
    const auto [periodNumber, dayStart, limit] = key;
    const Period period = static_cast<Period>(periodNumber);
    // Taken before the query, so a board's second counts from the start of its reading and not
    // from its end.
    const int64_t nowMs = clocks_.steadyMs();
    uint64_t generation;
    {
        std::shared_lock<std::shared_mutex> reading(cacheMutex_);
        auto cached = topCache_.find(key);
        if (cached != topCache_.end() && nowMs < cached->second.untilMs) return Json(200, cached->second.body);
        // Noted before the query. If it is 5 here and a run stored meanwhile makes it 6, the board
        // read is still answered but not kept, as it may lack that run.
        generation = cacheGeneration_;
    }
    std::vector<RunRecord> runs;
    try {
        runs = store_.Top(static_cast<int>(limit), period, period == Period::Daily ? dayStart : clocks_.wallSeconds());
    } catch (const StoreError& e) {
        std::lock_guard<std::shared_mutex> lock(cacheMutex_);
        auto cached = topCache_.find(key);
        // Without this, readers would get the old board for as long as no run is stored here. The
        // old entry stays, and the next reader tries again. storeFailed is called with this lock
        // held, so it must not read a board.
        if (cached != topCache_.end()) cached->second.refreshing = false;
        return Unavailable(e);
    }
    std::string body = "{\"period\":\"" + std::string(PeriodName(period)) + "\",";
    // Undoes the multiplication in DailyQuery to get the day number back.
    if (period == Period::Daily) body += "\"date\":\"" + DateText(static_cast<uint32_t>(dayStart / kDaySeconds)) + "\",";
    body += "\"runs\":[";
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i) body += ',';
        std::string run = RunJson(runs[i]);
        // Without its first brace the run's object continues the one opened here:
        // {"rank":1,"id":7,...}.
        body += "{\"rank\":" + std::to_string(i + 1) + "," + run.substr(1);
    }
    body += "]}";
    std::lock_guard<std::shared_mutex> lock(cacheMutex_);
    if (generation == cacheGeneration_) {
        // Only a new board arriving at a full cache pays for this sweep of the expired ones.
        if (topCache_.size() >= kMaxCachedBoards && !topCache_.count(key)) {
            for (auto at = topCache_.begin(); at != topCache_.end();) {
                at = nowMs < at->second.untilMs ? std::next(at) : topCache_.erase(at);
            }
        }
        // If the sweep freed nothing, a new board is answered without being kept; one already
        // there is still replaced, which also ends its refreshing.
        if (topCache_.size() < kMaxCachedBoards || topCache_.count(key)) {
            topCache_[key] = CachedTop{body, nowMs + kTopCacheMs, false};
        }
    }
    return Json(200, body);
}

Reply Service::Run(const std::string& idText) {
    int64_t id;
    // Malformed and unknown ids get the same 404.
    if (!ParseId(idText, &id)) return Error(404, "no such run");
    try {
        std::optional<RunRecord> run = store_.Find(id);
        if (!run) return Error(404, "no such run");
        return Json(200, RunJson(*run));
    } catch (const StoreError& e) {
        return Unavailable(e);
    }
}

Reply Service::RunReplay(const std::string& idText) {
    int64_t id;
    if (!ParseId(idText, &id)) return Error(404, "no such run");
    try {
        std::optional<std::string> bytes = store_.Replay(id);
        if (!bytes) return Error(404, "no such run");
        Reply r;
        r.contentType = "application/octet-stream";
        r.body = std::move(*bytes);
        // idText has passed ParseId by now, so it is only digits and cannot break the quoted file
        // name or the header.
        r.headers.emplace_back("Content-Disposition", "attachment; filename=\"run-" + idText + ".kdreplay\"");
        return r;
    } catch (const StoreError& e) {
        return Unavailable(e);
    }
}

// An unknown period shows the all-time board, where the API answers 400. The page does not use the
// cache: each view queries the store.
Reply Service::Page(const std::optional<std::string>& periodText) {
    Period period;
    if (periodText && *periodText == "daily") {
        period = Period::Daily;
    } else if (!ParsePeriod(periodText, &period)) {
        period = Period::All;
    }
    const int64_t now = clocks_.wallSeconds();
    std::vector<RunRecord> runs;
    try {
        runs = store_.Top(kMaxTop, period, now);
    } catch (const StoreError& e) {
        Reply r = Unavailable(e);
        // Keeps the 503 and its Retry-After but swaps the JSON for a sentence, as a person in a
        // browser reads this.
        r.contentType = "text/plain; charset=utf-8";
        r.body = "The leaderboard's database is unavailable for a moment.\n";
        return r;
    }
    const std::string today = DateText(replay::DayOfUnixTime(now));
    // In the game's look: its black, its icon, its HISCORE lettering (drawn at twice its
    // pixels), yellow for what can be followed.
    std::string html =
        std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width\"><title>Kippel Dash!! leaderboard</title>"
                    "<link rel=\"icon\" href=\"") +
        kIconAddress +
        "\"><style>body{background:#000;color:#fff;font:16px/1.5 monospace;max-width:44em;margin:1em auto;"
        "padding:0 1em}h1{margin:.4em 0;display:flex;align-items:center;gap:.6em;font-size:1.4em}"
        "h1 img.l{image-rendering:pixelated;height:2.2em}a{color:#ff0}strong{color:#0ff}"
        "table{border-collapse:collapse;width:100%}td,th{padding:.2em .5em;text-align:left}"
        "th{color:#ff0;border-bottom:2px solid #ff0}td.n{text-align:right}tr:nth-child(even){background:#1a1a1a}"
        "</style></head><body>\n<h1><img src=\"" +
        kIconAddress + "\" alt=\"\" width=\"32\" height=\"32\"><img class=\"l\" src=\"" + kLetteringAddress +
        "\" alt=\"\">Kippel Dash!! leaderboard</h1>\n<p>";
    for (Period p : {Period::All, Period::Week, Period::Day, Period::Daily}) {
        const std::string label = p == Period::All    ? "All time"
                                  : p == Period::Week ? "This week"
                                  : p == Period::Day  ? "Today"
                                                      : "Daily run " + today;
        if (p == period) {
            html += "<strong>" + label + "</strong> ";
        } else {
            html += std::string("<a href=\"/?period=") + PeriodName(p) + "\">" + label + "</a> ";
        }
    }
    html += "</p>\n<p>Every score here was computed by the server from the run's replay.";
    if (period == Period::Daily) {
        html += " Everyone flies the same course on a UTC day; its board takes runs on that day and the next.";
    }
    html += "</p>\n";
    if (runs.empty()) {
        html += "<p>No runs yet.</p>\n";
    } else {
        // The extra heading and the watch cell in each row hang on the same flag; they must change
        // together or the columns no longer line up.
        html += std::string("<table><tr><th>#</th><th>Name</th><th>Score</th><th>When (UTC)</th><th>Replay</th>") +
                (servesGame ? "<th></th>" : "") + "</tr>\n";
        for (size_t i = 0; i < runs.size(); ++i) {
            const RunRecord& r = runs[i];
            std::string id = std::to_string(r.id);
            // The name is the poster's own text and has to be escaped; the rest of the row is made
            // from numbers.
            html += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" + HtmlEscape(r.name) +
                    "</td><td class=\"n\">" + std::to_string(r.score) + "</td><td>" + UtcTime(r.created) +
                    "</td><td><a href=\"/api/v1/runs/" + id + "/replay\">run-" + id + ".kdreplay</a></td>" +
                    (servesGame ? "<td><a href=\"/play/?run=" + id + "\">watch</a></td>" : "") + "</tr>\n";
        }
        html += "</table>\n";
    }
    html += "</body></html>\n";
    Reply r;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(html);
    // Allows inline styles and images from data: addresses and nothing else, so a script, a style
    // file or an image loaded by address will be blocked until this is changed as well.
    r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src data:");
    return r;
}

Reply Service::Health() {
    // Does not go through Unavailable, so a failed health check is neither logged here nor counted
    // by storeFailed.
    if (!store_.Healthy()) return Error(503, "the database is unavailable");
    return Json(200, "{\"status\":\"ok\"}");
}

}  // namespace server
