// The API's answers, without a socket: the stand-in verifier, SQLite and clocks moved by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "replay/daily.h"
#include "replay/format.h"
#include "replay/recorder.h"
#include "server/replay_check.h"
#include "server/moderation.h"
#include "server/service.h"
#include "tests/server/stand_in_verifier.h"
#include "tests/server/temp_db.h"

namespace {

using server::Reply;

class ServiceTest : public testing::Test {
protected:
    ServiceTest()
        : store_(server::OpenStore("sqlite:" + dir_.File("board.db"), 4)),
          pool_(server_test::StandInVerify, 2, 8),
          limiter_({6, 3}),
          service_(*store_, pool_, limiter_, Clocks(), 5000) {}

    server::Clocks Clocks() {
        return {[this] { return wall_.load(); }, [this] { return steady_.load(); }};
    }
    // A fresh address for each post unless one is given, so that the rate limit stays out of the way.
    Reply Post(const std::string& body, std::optional<std::string> name = std::string("ann"), std::string address = "") {
        if (address.empty()) address = "10.0.0." + std::to_string(++addresses_);
        return service_.PostRun(name, body, address);
    }

    TempDir dir_;
    std::unique_ptr<server::Store> store_;
    server::VerifyPool pool_;
    server::RateLimiter limiter_;
    std::atomic<int64_t> wall_{1798053600}, steady_{0};
    server::Service service_;
    int addresses_ = 0;
};

std::string Header(const Reply& r, const std::string& key) {
    for (const auto& [k, v] : r.headers) {
        if (k == key) return v;
    }
    return "";
}

TEST_F(ServiceTest, EachKindOfPostGetsItsStatus) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> name;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"a record run", "score=120", "ann", 201, "\"score\":120,\"updates\":360,\"rank\":1"},
        {"the same bytes again", "score=120", "bob", 409, "already"},
        {"not a replay", "hello", "ann", 400, "not a replay"},
        {"a practice run", "practice score=900", "ann", 422, "practice"},
        {"no name", "score=5", std::nullopt, 400, "name"},
        {"a name too long", "score=6", "abcdefghijklmnopq", 400, "name"},
        {"markup in the name", "score=7", "<script>", 400, "name"},
        {"SQL in the name", "score=8", "'; DROP TABLE runs; --", 400, "name"},
        {"over 64 KB", "score=9" + std::string(65 * 1024, ' '), "ann", 413, "64 KB"},
        {"exactly 64 KB", "score=10" + std::string(64 * 1024 - 8, ' '), "bob", 201, "\"rank\":2"},
        {"a banned name", "score=11", "eve", 403, "may not post"},
    };
    server::BanName(*store_, "eve", "", 1);
    for (const Case& c : cases) {
        Reply r = Post(c.body, c.name);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_NE(r.body.find(c.says), std::string::npos) << c.what << ": " << r.body;
        EXPECT_EQ(r.contentType, "application/json");
    }
    Reply top = service_.Top(std::nullopt, std::nullopt);
    EXPECT_EQ(top.body.find("DROP"), std::string::npos);
    EXPECT_NE(top.body.find("\"rank\":1,\"id\":1,\"name\":\"ann\",\"score\":120"), std::string::npos) << top.body;
}

TEST_F(ServiceTest, TheSeventhPostInAMinuteFromOneAddressWaits) {
    std::vector<int> statuses;
    for (int i = 0; i < 7; ++i) {
        steady_ = i * 9000;  // the bucket keeps up: the minute is what counts
        statuses.push_back(Post("score=" + std::to_string(i), std::string("ann"), "127.0.0.1").status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{201, 201, 201, 201, 201, 201, 429}));
    Reply r = Post("score=99", std::string("ann"), "127.0.0.1");
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(Header(r, "Retry-After"), "6");  // when the first of the minute is a minute old
    // A burst: the fourth at once waits ten seconds.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post("score=" + std::to_string(100 + i), std::string("b"), "::1").status, 201);
    r = Post("score=200", std::string("b"), "::1");
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(Header(r, "Retry-After"), "10");
}

TEST_F(ServiceTest, TheBoardAndARunReadBackAsJson) {
    ASSERT_EQ(Post("score=50", std::string("ann")).status, 201);
    wall_ += 3 * 24 * 3600;
    ASSERT_EQ(Post("score=70", std::string(" bob ")).status, 201);
    ASSERT_EQ(Post("score=60", std::string("ann")).status, 201);

    EXPECT_EQ(service_.Top(std::string("1"), std::nullopt).body,
              "{\"period\":\"all\",\"runs\":[{\"rank\":1,\"id\":2,\"name\":\"bob\",\"score\":70,\"updates\":210,"
              "\"flags\":0,\"created\":1798312800}]}");
    Reply day = service_.Top(std::nullopt, std::string("day"));
    EXPECT_NE(day.body.find("\"name\":\"ann\",\"score\":60"), std::string::npos) << day.body;
    EXPECT_EQ(day.body.find("\"score\":50"), std::string::npos) << day.body;
    Reply most = service_.Top(std::string("100"), std::nullopt);  // limit at its greatest
    EXPECT_EQ(most.status, 200);
    EXPECT_NE(most.body.find("\"rank\":2,\"id\":3,\"name\":\"ann\""), std::string::npos) << most.body;
    for (const char* bad : {"0", "101", "-1", "ten", "1e3", "", "05"}) {
        EXPECT_EQ(service_.Top(std::string(bad), std::nullopt).status, 400) << bad;
    }
    EXPECT_EQ(service_.Top(std::nullopt, std::string("year")).status, 400);

    EXPECT_EQ(service_.Run("1").body,
              "{\"id\":1,\"name\":\"ann\",\"score\":50,\"updates\":150,\"flags\":0,\"created\":1798053600}");
    Reply replay = service_.RunReplay("2");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.body, "score=70");
    EXPECT_EQ(replay.contentType, "application/octet-stream");
    for (const char* bad : {"4", "0", "01", "x", "1;", "99999999999999999999"}) {
        EXPECT_EQ(service_.Run(bad).status, 404) << bad;
        EXPECT_EQ(service_.RunReplay(bad).status, 404) << bad;
    }
    EXPECT_EQ(service_.Health().status, 200);
}

TEST_F(ServiceTest, TheBoardIsReadAgainAfterASecondOrAtOnceAfterAPostHere) {
    ASSERT_EQ(Post("score=5", std::string("ann")).status, 201);
    EXPECT_NE(service_.Top(std::nullopt, std::nullopt).body.find("ann"), std::string::npos);
    // Another server's run, straight into the shared database.
    server::NewRun other;
    other.name = "eve";
    other.score = 9;
    other.digest = "e";
    other.replay = "e";
    ASSERT_GT(store_->Insert(other).id, 0);
    EXPECT_EQ(service_.Top(std::nullopt, std::nullopt).body.find("eve"), std::string::npos);
    // What the loop answers without the store: the board within its second, and bad queries.
    ASSERT_TRUE(service_.TopWithoutStore(std::nullopt, std::nullopt));
    EXPECT_EQ(service_.TopWithoutStore(std::string("0"), std::nullopt)->status, 400);
    EXPECT_FALSE(service_.TopWithoutStore(std::string("7"), std::nullopt));  // never asked: not kept
    steady_ += server::kTopCacheMs;
    EXPECT_FALSE(service_.TopWithoutStore(std::nullopt, std::nullopt));  // this reader reads it again
    std::optional<Reply> meanwhile = service_.TopWithoutStore(std::nullopt, std::nullopt);
    ASSERT_TRUE(meanwhile);  // the others have the last board meanwhile
    EXPECT_EQ(meanwhile->body.find("eve"), std::string::npos);
    EXPECT_NE(service_.Top(std::nullopt, std::nullopt).body.find("eve"), std::string::npos);
    EXPECT_NE(service_.TopWithoutStore(std::nullopt, std::nullopt)->body.find("eve"), std::string::npos);
    ASSERT_EQ(Post("score=7", std::string("bob")).status, 201);
    EXPECT_NE(service_.Top(std::nullopt, std::nullopt).body.find("bob"), std::string::npos);
}

TEST_F(ServiceTest, ThePageShowsTheBoardWithNamesEscaped) {
    // A name the rules refuse can only come from outside the API: the page escapes it all the same.
    server::NewRun run;
    run.name = "<script>alert(1)</script>";
    run.score = 5;
    run.digest = "d";
    run.replay = "r";
    ASSERT_GT(store_->Insert(run).id, 0);
    ASSERT_EQ(Post("score=9", std::string("a.b-c_d")).status, 201);
    Reply page = service_.Page(std::nullopt);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_LT(page.body.find("a.b-c_d"), page.body.find("&lt;script&gt;"));
    EXPECT_NE(page.body.find("href=\"/api/v1/runs/2/replay\""), std::string::npos);
    EXPECT_EQ(page.body.find("/play/?run="), std::string::npos) << "no watch link without the game's page";
    service_.servesGame = true;
    page = service_.Page(std::nullopt);
    EXPECT_NE(page.body.find("<a href=\"/play/?run=2\">watch</a>"), std::string::npos);
    EXPECT_NE(page.body.find("<link rel=\"icon\" href=\"data:image/png,%89%50%4e%47"), std::string::npos);
}

// A verifier held shut: the queue fills and the next post is turned away at once.
TEST(ServiceQueue, AFullVerifyQueueAnswers503AndALateCheckTooLong) {
    TempDir dir;
    auto store = server::OpenStore("sqlite:" + dir.File("board.db"), 4);
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> started{0};
    server::VerifyPool pool(
        [&](const std::string& bytes) {
            ++started;
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return open; });
            return server_test::StandInVerify(bytes);
        },
        1, 1);
    server::RateLimiter limiter({0, 1});
    server::Clocks clocks{[] { return int64_t{0}; }, [] { return int64_t{0}; }};
    {
        server::Service service(*store, pool, limiter, clocks, 200);

        // The first is taken by the one worker and times out; the second waits in the queue and
        // times out too, still queued; the third finds the queue full.
        Reply first = service.PostRun(std::string("a"), "score=1", "x");
        EXPECT_EQ(first.status, 503);
        EXPECT_NE(first.body.find("too long"), std::string::npos);
        while (started == 0) std::this_thread::yield();
        EXPECT_EQ(service.PostRun(std::string("a"), "score=2", "x").status, 503);
        Reply third = service.PostRun(std::string("a"), "score=3", "x");
        EXPECT_EQ(third.status, 503);
        EXPECT_NE(third.body.find("waiting"), std::string::npos);
        EXPECT_EQ(Header(third, "Retry-After"), "5");
        {
            std::lock_guard<std::mutex> lock(m);
            open = true;
        }
        cv.notify_all();
    }  // the service ends once the late check is back
    // Answered 503, so never stored: the late check is dropped, the queued one never played.
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(store->Top(10, server::Period::All, 0).empty());
}

// On the game's own verifier: one game is on the board once, whatever version text its file
// carries; another game goes on.
TEST(ServiceOnTheGamesVerifier, TheSameGameUnderAnotherVersionTextIsOnTheBoardAlready) {
    TempDir dir;
    auto store = server::OpenStore("sqlite:" + dir.File("board.db"), 2);
    server::VerifyPool pool(server::ReplayVerifier(), 1, 4);
    server::RateLimiter limiter({60, 60});
    server::Service service(*store, pool, limiter, server::Clocks{[] { return int64_t{1798053600}; }, [] { return int64_t{0}; }}, 5000);
    auto game = [](uint32_t start, const std::string& version) {
        return replay::Encode(replay::PlayRecorded(start, [](uint32_t, const game::State&) { return 0; }, version));
    };
    const struct {
        const char* what;
        std::string bytes;
        int status;
    } posts[] = {
        {"a record run", game(1, "1.1.0"), 201},
        {"the same file again", game(1, "1.1.0"), 409},
        {"the same game, another version text", game(1, "1.2.0-other"), 409},
        {"the same game, no version text", game(1, ""), 409},
        {"another game", game(2, "1.1.0"), 201},
    };
    for (const auto& p : posts) {
        const Reply r = service.PostRun(std::string("ann"), p.bytes, "10.0.0.1");
        EXPECT_EQ(r.status, p.status) << p.what << ": " << r.body;
    }
    // A level key at update 40: owned to, turned away unplayed; hidden, refused where it is.
    replay::Replay practice = replay::PlayRecorded(
        3, [](uint32_t update, const game::State&) { return update == 40 ? game::kKeyDigit0 << 1 : 0; }, "1.1.0");
    EXPECT_EQ(service.PostRun(std::string("ann"), replay::Encode(practice), "10.0.0.1").status, 422);
    practice.flags = 0;
    const Reply forged = service.PostRun(std::string("ann"), replay::Encode(practice), "10.0.0.1");
    EXPECT_EQ(forged.status, 400);
    EXPECT_NE(forged.body.find("flags differ from the keys at update 40"), std::string::npos) << forged.body;
}

// The daily board on the game's own verifier, the server's clock moved by hand: around UTC
// midnight and the ends of months and years, a daily run of each day whose state is that day's
// (the states as docs/replay.md defines them, worked out apart from the code) goes on that day's
// board while the day is today or yesterday, and on no other board; another day's state, a day
// two days gone and a day to come are 422, each with its reason.
TEST(ServiceDailyBoard, EachDaysCourseIsTheServersForThatDate) {
    struct DayCase {
        const char* date;
        uint32_t day;
        uint32_t state;
    };
    const DayCase days[] = {
        {"2026-12-31", 20818, 0x56F45ED9u}, {"2027-01-01", 20819, 0x3CBBD2A8u}, {"2027-01-05", 20823, 0x56EEBCDCu},
        {"2027-01-31", 20849, 0xAEF20D89u}, {"2027-02-01", 20850, 0x19DE53C1u}, {"2028-02-29", 21243, 0x737BA8A8u},
        {"2000-02-29", 11016, 0xF84B8487u}, {"2000-03-01", 11017, 0xC4F81658u},
    };
    TempDir dir;
    auto store = server::OpenStore("sqlite:" + dir.File("board.db"), 2);
    server::VerifyPool pool(server::ReplayVerifier(), 2, 8);
    server::RateLimiter limiter({0, 1});
    std::atomic<int64_t> wall{0};
    int64_t steady = 0;
    server::Service service(*store, pool, limiter,
                            server::Clocks{[&] { return wall.load(); }, [&] { return steady += 2000; }}, 5000);
    // A different game each time (Up held for the first `held` updates), so none is a copy.
    int held = 0;
    auto daily = [&](uint32_t day, uint32_t state) {
        const int upTo = ++held;
        replay::Replay r = replay::PlayRecorded(
            state, [upTo](uint32_t update, const game::State&) { return int(update) <= upTo ? game::kKeyUp : 0; }, "t");
        r.flags |= replay::kDaily;
        r.formatVersion = replay::kDailyFormatVersion;
        r.day = day;
        return replay::Encode(r);
    };
    auto post = [&](const std::string& bytes) { return service.PostRun(std::string("ann"), bytes, "10.0.0.1"); };
    auto onBoard = [&](const char* date) {
        const Reply r = service.Daily(std::nullopt, std::string(date));
        EXPECT_EQ(r.status, 200);
        return std::count(r.body.begin(), r.body.end(), '{') - 1;  // the runs listed
    };
    for (size_t i = 0; i < std::size(days); ++i) {
        const DayCase& c = days[i];
        const DayCase& other = days[(i + 1) % std::size(days)];
        const int64_t midnight = int64_t{c.day} * 86400;
        const std::string date = c.date;

        wall = midnight;  // the day's first second
        Reply first = post(daily(c.day, c.state));
        EXPECT_EQ(first.status, 201) << date << ": " << first.body;
        EXPECT_NE(first.body.find("\"date\":\"" + date + "\""), std::string::npos) << first.body;
        const Reply listed = service.Daily(std::nullopt, std::nullopt);
        EXPECT_NE(listed.body.find("\"period\":\"daily\",\"date\":\"" + date + "\",\"runs\":[{\"rank\":1"),
                  std::string::npos)
            << "today's board by default: " << listed.body;

        Reply wrong = post(daily(c.day, other.state));
        EXPECT_EQ(wrong.status, 422) << date << ": " << wrong.body;
        EXPECT_NE(wrong.body.find("not the course of " + date), std::string::npos) << wrong.body;

        wall = midnight - 1;  // 23:59:59 the day before: the day has not begun
        Reply early = post(daily(c.day, c.state));
        EXPECT_EQ(early.status, 422) << date << ": " << early.body;
        EXPECT_NE(early.body.find("has not begun"), std::string::npos) << early.body;

        wall = midnight + 2 * 86400 - 1;  // 23:59:59 the next day: yesterday's run still counts
        EXPECT_EQ(post(daily(c.day, c.state)).status, 201) << date;
        wall = midnight + 2 * 86400;  // two days on: closed
        Reply late = post(daily(c.day, c.state));
        EXPECT_EQ(late.status, 422) << date << ": " << late.body;
        EXPECT_NE(late.body.find("is closed"), std::string::npos) << late.body;
        EXPECT_EQ(onBoard(c.date), 1) << date << ": one name, its best of the day";
    }
    // An ordinary game of today is on the ordinary boards and never on the daily one; no daily
    // run is on the ordinary ones.
    wall = int64_t{20823} * 86400 + 3600;
    EXPECT_EQ(post(replay::Encode(replay::PlayRecorded(5, [](uint32_t, const game::State&) { return 0; }, "t"))).status,
              201);
    EXPECT_EQ(onBoard("2027-01-05"), 1);
    for (const char* period : {"all", "week", "day"}) {
        const Reply top = service.Top(std::nullopt, std::string(period));
        EXPECT_EQ(std::count(top.body.begin(), top.body.end(), '{'), 2) << period << ": " << top.body;
        EXPECT_EQ(top.body.find("\"flags\":8"), std::string::npos) << period << ": " << top.body;
    }
    for (const char* bad : {"2027-02-29", "2027-1-5", "today", ""}) {
        const Reply r = service.Daily(std::nullopt, std::string(bad));
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_NE(r.body.find("YYYY-MM-DD"), std::string::npos) << r.body;
    }
    EXPECT_EQ(service.Daily(std::string("101"), std::string("2027-01-05")).status, 400);
    EXPECT_EQ(service.Daily(std::string("1"), std::string("1970-01-01")).body,
              "{\"period\":\"daily\",\"date\":\"1970-01-01\",\"runs\":[]}");
}

}  // namespace
