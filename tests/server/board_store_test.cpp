// Both databases behind the one interface: each case runs on SQLite, and on PostgreSQL when
// KD_TEST_POSTGRES names one.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/digest.h"
#include "server/board_store.h"
#include "replay/daily.h"
#include "replay/format.h"
#include "replay/recorder.h"
#include "server/moderation.h"
#include "server/queries.h"
#include "tests/server/temp_db.h"

namespace {

using server::NewRun;
using server::Period;

class StoreTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            url_ = PostgresUrl();
            if (url_.empty()) GTEST_SKIP() << "KD_TEST_POSTGRES is not set";
            Clear();
        } else {
            url_ = "sqlite:" + dir_.File("board.db");
        }
        store_ = server::OpenStore(url_, 4);
    }

    // A PostgreSQL board is shared between cases: each starts from empty tables.
    void Clear() {
        auto store = server::OpenStore(url_, 1);
        // Through the store's own connection string; TRUNCATE has no parameters to bind.
        std::string command = "psql -q -X -d '" + url_ + "' -c 'TRUNCATE runs, bests, period_bests, bans, audit, score_counts, score_groups, score_buckets RESTART IDENTITY' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static NewRun Run(const std::string& name, uint32_t score, int64_t created, const std::string& bytes) {
        NewRun r;
        r.name = name;
        r.score = score;
        r.updates = score * 2;
        r.flags = 4;
        r.created = created;
        r.replay = bytes;
        r.digest = server::GameKey(bytes);
        return r;
    }

    // The counts a rank is read from are those of the bests, however the rows were written.
    void ExpectTheCountsOfTheBests() {
        // (The stores keep their statements by the text's address: each one a literal.)
        const char* const kept[][2] = {
            {"SELECT score, n FROM score_counts WHERE n <> 0 ORDER BY 1", "SELECT score, COUNT(*) FROM bests GROUP BY 1 ORDER BY 1"},
            {"SELECT grp, n FROM score_groups WHERE n <> 0 ORDER BY 1", "SELECT score / 32, COUNT(*) FROM bests GROUP BY 1 ORDER BY 1"},
            {"SELECT bucket, n FROM score_buckets WHERE n <> 0 ORDER BY 1",
             "SELECT score / 1024, COUNT(*) FROM bests GROUP BY 1 ORDER BY 1"},
        };
        for (const auto& [counts, recounted] : kept) EXPECT_EQ(store_->Query(counts, {}), store_->Query(recounted, {})) << counts;
    }

    TempDir dir_;
    std::string url_;
    std::unique_ptr<server::Store> store_;
};

constexpr int64_t kDay = 24 * 60 * 60;
constexpr int64_t kNow = 100 * kDay + 12 * 3600;  // a Saturday noon: the week began on Monday, day 95

TEST_P(StoreTest, KeepsEachNamesBestAndRanksAgainstTheOthers) {
    struct Post {
        const char* name;
        uint32_t score;
        int64_t created;
        int64_t rank;
    };
    const Post posts[] = {
        {"ann", 500, kNow - 10 * kDay, 1},
        {"bob", 700, kNow - 3 * kDay, 1},
        {"ann", 600, kNow - 2 * kDay, 2},   // ann's best now, still behind bob
        {"cid", 600, kNow - 1000, 3},       // level with ann's best, but later
        {"ann", 100, kNow - 500, 3},        // not ann's best: ranked by its own score
        {"'; DROP TABLE runs; --", 50, kNow - 10, 4},  // bound, never spliced
    };
    std::vector<int64_t> ids;
    for (size_t i = 0; i < std::size(posts); ++i) {
        const Post& p = posts[i];
        server::Inserted in = store_->Insert(Run(p.name, p.score, p.created, "replay " + std::to_string(i)));
        ASSERT_GT(in.id, 0);
        EXPECT_EQ(in.rank, p.rank) << i;
        ids.push_back(in.id);
    }

    auto names = [](const std::vector<server::RunRecord>& runs) {
        std::vector<std::string> out;
        for (const auto& r : runs) out.push_back(r.name + ":" + std::to_string(r.score));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(store_->Top(10, Period::All, kNow)), (V{"bob:700", "ann:600", "cid:600", "'; DROP TABLE runs; --:50"}));
    EXPECT_EQ(names(store_->Top(2, Period::All, kNow)), (V{"bob:700", "ann:600"}));
    EXPECT_EQ(names(store_->Top(10, Period::Week, kNow)), (V{"bob:700", "ann:600", "cid:600", "'; DROP TABLE runs; --:50"}));
    EXPECT_EQ(names(store_->Top(10, Period::Day, kNow)), (V{"cid:600", "ann:100", "'; DROP TABLE runs; --:50"}));

    auto found = store_->Find(ids[1]);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "bob");
    EXPECT_EQ(found->score, 700u);
    EXPECT_EQ(found->updates, 1400u);
    EXPECT_EQ(found->flags, 4u);
    EXPECT_EQ(found->created, kNow - 3 * kDay);
    EXPECT_FALSE(store_->Find(ids.back() + 1));
    EXPECT_EQ(store_->Replay(ids[2]), std::optional<std::string>("replay 2"));
    EXPECT_FALSE(store_->Replay(0));

    // An equal later score never replaces a name's best: the earlier run stays on the board.
    ASSERT_GT(store_->Insert(Run("ann", 600, kNow - 50, "replay of an equal run")).id, 0);
    for (const Period period : {Period::All, Period::Week}) {
        const auto top = store_->Top(10, period, kNow);
        ASSERT_GE(top.size(), 2u);
        EXPECT_EQ(top[1].name, "ann");
        EXPECT_EQ(top[1].id, ids[2]) << "the later equal run took the best's place";
    }
}

TEST_P(StoreTest, TheWeekStartsOnMondayAndTheDayAtMidnightUtc) {
    const int64_t monday = 1797811200;  // 2026-12-21 00:00 UTC
    ASSERT_GT(store_->Insert(Run("sun", 900, monday - 1, "a")).id, 0);
    ASSERT_GT(store_->Insert(Run("mon", 100, monday, "b")).id, 0);
    auto names = [&](Period p, int64_t now) {
        std::string out;
        for (const auto& r : store_->Top(10, p, now)) out += r.name + " ";
        return out;
    };
    EXPECT_EQ(names(Period::Week, monday + 6 * kDay + kDay - 1), "mon ");
    EXPECT_EQ(names(Period::Week, monday - 1), "sun ");
    EXPECT_EQ(names(Period::Day, monday + kDay - 1), "mon ");
    EXPECT_EQ(names(Period::Day, monday + kDay), "");
    EXPECT_EQ(names(Period::All, 0), "sun mon ");
}

TEST_P(StoreTest, TheSameBytesAreStoredOnceAndEveryByteComesBack) {
    std::string bytes;
    for (int i = 0; i < 65536; ++i) bytes += static_cast<char>(i * 7);  // NULs and every byte value
    EXPECT_FALSE(store_->Known(server::Sha256(bytes)));
    server::Inserted first = store_->Insert(Run("ann", 10, kNow, bytes));
    ASSERT_GT(first.id, 0);
    EXPECT_TRUE(store_->Known(server::Sha256(bytes)));
    EXPECT_EQ(store_->Insert(Run("bob", 99, kNow, bytes)).id, 0);
    EXPECT_EQ(store_->Replay(first.id), std::optional<std::string>(bytes));
    EXPECT_EQ(store_->Top(10, Period::All, kNow).size(), 1u);
}

TEST_P(StoreTest, ConcurrentInsertsEachGetTheirOwnRunAndTheSameBytesOnlyOne) {
    store_ = server::OpenStore(url_, 16);  // as a server opens it: on PostgreSQL, commits that overlap
    constexpr int kThreads = 16, kEach = 10;
    std::vector<std::vector<int64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ids[t].push_back(store_->Insert(Run("t" + std::to_string(t), i, kNow, "r" + std::to_string(t * kEach + i))).id);
                ids[t].push_back(store_->Insert(Run("dup", 1, kNow, "the same for all")).id);
                // Three names every thread posts to: their bests and counts written at once.
                EXPECT_GT(store_->Insert(Run("s" + std::to_string(i % 3), 1000 + t * kEach + i, kNow,
                                             "s" + std::to_string(t * kEach + i)))
                              .id,
                          0);
            }
        });
    }
    for (auto& t : threads) t.join();
    std::set<int64_t> distinct;
    int shared = 0;
    for (const auto& list : ids) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (i % 2 == 0) {
                EXPECT_GT(list[i], 0);
                distinct.insert(list[i]);
            } else if (list[i] > 0) {
                ++shared;
                distinct.insert(list[i]);
            }
        }
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach + 1));
    const auto top = store_->Top(100, Period::All, kNow);
    ASSERT_EQ(top.size(), static_cast<size_t>(kThreads + 1 + 3));
    std::set<uint32_t> shared3;  // each shared name's best: the highest any thread posted for it
    for (const auto& r : top) {
        if (r.name.size() == 2 && r.name[0] == 's') shared3.insert(r.score);
    }
    EXPECT_EQ(shared3, (std::set<uint32_t>{1000 + (kThreads - 1) * kEach + 7, 1000 + (kThreads - 1) * kEach + 8,
                                           1000 + (kThreads - 1) * kEach + 9}));
    ExpectTheCountsOfTheBests();
}

// The rank is summed from counts kept by score, by group of 32 scores and by bucket of 1024:
// each post's rank is the number of other names' bests ahead of it, plus one, across buckets,
// groups and their edges.
TEST_P(StoreTest, ARankCountsTheOtherNamesAheadAcrossBucketsOfScores) {
    struct Post {
        const char* name;
        uint32_t score;
    };
    const Post posts[] = {{"a", 5000}, {"b", 1023}, {"c", 1024}, {"d", 2047}, {"e", 1024}, {"b", 3000},
                          {"f", 0},    {"g", 9999}, {"a", 1500}, {"h", 2048}, {"c", 70000}, {"i", 1024},
                          // the edges of the groups of 32 inside a bucket
                          {"j", 1055}, {"k", 1056}, {"l", 1087}, {"m", 1025}, {"n", 1056}, {"o", 1088},
                          {"p", 31},   {"q", 32},   {"r", 2016}, {"s", 2015}};
    std::map<std::string, std::pair<uint32_t, int64_t>> bests;  // name: score, id
    int i = 0;
    for (const Post& p : posts) {
        server::Inserted in = store_->Insert(Run(p.name, p.score, kNow, "rank " + std::to_string(i++)));
        ASSERT_GT(in.id, 0);
        int64_t ahead = 0;
        for (const auto& [name, best] : bests) {
            if (name == p.name) continue;
            if (best.first > p.score || (best.first == p.score && best.second < in.id)) ++ahead;
        }
        EXPECT_EQ(in.rank, ahead + 1) << p.name << " " << p.score;
        auto& mine = bests[p.name];
        if (mine.second == 0 || p.score > mine.first) mine = {p.score, in.id};
    }
}

// Runs committed together: the same name twice, a tie, a lower score, a daily run and a copy
// of a game, all in one batch. Each rank counts the others of the batch as a read after the
// commit would, each name keeps its best, and the counts the ranks are read from stay those
// of the bests however many rows one statement moved.
TEST_P(StoreTest, ABatchsRanksAndBestsAreAsIfReadAfterItsCommit) {
    const int64_t day = kNow / kDay;
    auto daily = [&](const std::string& name, uint32_t score, const std::string& bytes) {
        NewRun r = Run(name, score, kNow, bytes);
        r.day = day;
        return r;
    };
    ASSERT_GT(store_->Insert(Run("ann", 500, kNow, "ann before")).id, 0);
    ASSERT_GT(store_->Insert(Run("bob", 300, kNow, "bob before")).id, 0);
    ASSERT_GT(store_->Insert(daily("eve", 400, "eve before")).id, 0);
    server::BanName(*store_, "mal", "", kNow);

    // The store's writer held up by a writer of the test's own, so that what follows waits for
    // it together: a first run taken alone (score 0: never ahead of the others), then the batch.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread holder([&] {
        store_->InTransaction([&](const server::SqlRun& run) {
            // A write holds SQLite's one writer; on PostgreSQL a transaction holds the batches' lock alone.
            run("UPDATE schema_version SET version = version", {});
            std::unique_lock<std::mutex> lock(m);
            held = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    std::vector<NewRun> batch = {
        Run("zed", 0, kNow, "the first, alone"), Run("carl", 700, kNow, "carl"),  Run("ann", 600, kNow, "ann 600"),
        Run("ann", 650, kNow, "ann 650"),        Run("bob", 200, kNow, "bob 200"), Run("dave", 650, kNow, "dave"),
        daily("fred", 450, "fred"),              daily("eve", 350, "eve 350"),    Run("carl again", 700, kNow, "carl"),
        Run("mal", 800, kNow, "mal's post"),     Run("mal", 900, kNow, "mal's, kept"),
    };
    batch[9].refuseBanned = true;  // a post's: refused; the other stored on no board
    std::vector<server::Inserted> got(batch.size());
    std::atomic<int> answered{0};
    for (size_t i = 0; i < batch.size(); ++i) {
        store_->InsertLater(batch[i], [&, i](const server::Inserted& in, std::exception_ptr error) {
            EXPECT_FALSE(error);
            got[i] = in;
            ++answered;
        });
        if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    while (answered < static_cast<int>(batch.size())) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    EXPECT_EQ(got[8].id, 0) << "a game stored already, in the same batch";
    EXPECT_FALSE(got[8].banned);
    EXPECT_TRUE(got[9].banned);
    EXPECT_EQ(got[9].id, 0);
    EXPECT_FALSE(got[10].banned);
    EXPECT_GT(got[10].id, 0);
    auto board = [&](Period p) {
        std::string out;
        for (const auto& r : store_->Top(10, p, kNow)) out += r.name + ":" + std::to_string(r.score) + " ";
        return out;
    };
    // Of ann's 650 and dave's, the earlier run is ahead: the lower id (within a batch the store
    // may give its runs their ids in any order).
    const bool annFirst = got[3].id < got[5].id;
    const std::string tie = annFirst ? "ann:650 dave:650 " : "dave:650 ann:650 ";
    EXPECT_EQ(board(Period::All), "carl:700 " + tie + "bob:300 zed:0 ");
    EXPECT_EQ(board(Period::Day), "carl:700 " + tie + "bob:300 zed:0 ");
    EXPECT_EQ(board(Period::Daily), "fred:450 eve:400 ");
    // carl 1; ann's 600 behind carl and dave (her own 650 left out): 3; ann's 650 and dave's
    // behind carl and, the later of them, the other; bob's 200 behind carl, ann and dave: 4; on
    // the day's board fred 1 and eve's 350 behind him: 2.
    const int64_t ranks[] = {0, 1, 3, annFirst ? 2 : 3, 4, annFirst ? 3 : 2, 1, 2};
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(got[i].rank, ranks[i]) << batch[i].name << " " << batch[i].score;

    ExpectTheCountsOfTheBests();
}

TEST_P(StoreTest, ABoardOpenedAgainHoldsItsRunsAtTheCurrentSchema) {
    server::Inserted in = store_->Insert(Run("ann", 10, kNow, "x"));
    store_.reset();
    auto again = server::OpenStore(url_, 2);
    EXPECT_EQ(again->SchemaVersion(), server::kSchemaVersion);
    EXPECT_TRUE(again->Healthy());
    ASSERT_TRUE(again->Find(in.id));
    EXPECT_EQ(again->Top(10, Period::All, kNow).size(), 1u);
}

TEST_P(StoreTest, ModerationRebuildsTheBestsItTouchesAndLogsEachChange) {
    auto board = [&](Period p) {
        std::string out;
        for (const auto& r : store_->Top(10, p, kNow)) out += r.name + ":" + std::to_string(r.score) + " ";
        return out;
    };
    const int64_t cheat = store_->Insert(Run("eve", 900, kNow - 100, "a")).id;
    store_->Insert(Run("eve", 300, kNow - 3 * kDay, "b"));  // eve's other run: back on the board
    store_->Insert(Run("ann", 500, kNow - 50, "c"));
    ASSERT_EQ(board(Period::All), "eve:900 ann:500 ");

    server::RemoveRun(*store_, cheat, "impossible score", kNow);
    for (Period p : {Period::All, Period::Week}) EXPECT_EQ(board(p), "ann:500 eve:300 ") << static_cast<int>(p);
    EXPECT_EQ(board(Period::Day), "ann:500 ");
    EXPECT_FALSE(store_->Find(cheat)) << "a removed run is gone from the API";
    EXPECT_EQ(store_->Insert(Run("bob", 400, kNow, "d")).rank, 2) << "ranked against the bests that stand";
    EXPECT_THROW(server::RemoveRun(*store_, cheat, "", kNow), server::Refused);
    EXPECT_THROW(server::RemoveRun(*store_, 999, "", kNow), server::Refused);

    server::RestoreRun(*store_, cheat, "", kNow + 1);
    EXPECT_EQ(board(Period::All), "eve:900 ann:500 bob:400 ");
    EXPECT_EQ(board(Period::Day), "eve:900 ann:500 bob:400 ");
    EXPECT_THROW(server::RestoreRun(*store_, cheat, "", kNow), server::Refused);

    server::BanName(*store_, "eve", "spam", kNow + 2);
    EXPECT_TRUE(server::IsBanned(*store_, "eve"));
    EXPECT_FALSE(server::IsBanned(*store_, "ann"));
    for (Period p : {Period::All, Period::Week, Period::Day}) EXPECT_EQ(board(p), "ann:500 bob:400 ");
    EXPECT_THROW(server::BanName(*store_, "eve", "", kNow), server::Refused);
    // A post of the banned name's that was past its check as the ban came: stored, on no board.
    ASSERT_GT(store_->Insert(Run("eve", 950, kNow, "late")).id, 0);
    for (Period p : {Period::All, Period::Week, Period::Day}) EXPECT_EQ(board(p), "ann:500 bob:400 ");
    server::UnbanName(*store_, "eve", "", kNow + 3);
    EXPECT_EQ(board(Period::All), "eve:950 ann:500 bob:400 ");

    auto flagged = server::ListRuns(*store_, server::Listing::Flagged, "", 10);
    EXPECT_TRUE(flagged.empty());
    server::RemoveRun(*store_, cheat, "", kNow + 4);
    flagged = server::ListRuns(*store_, server::Listing::Flagged, "", 10);
    ASSERT_EQ(flagged.size(), 1u);
    EXPECT_TRUE(flagged[0].removed);
    EXPECT_EQ(server::ListRuns(*store_, server::Listing::ByName, "eve", 10).size(), 3u);
    EXPECT_EQ(server::ListRuns(*store_, server::Listing::Recent, "", 2).size(), 2u);

    std::string log;
    for (const auto& a : server::AuditLog(*store_, 10)) {
        log += std::to_string(a.at - kNow) + " " + a.action + " " + std::to_string(a.runId) + " " + a.name + " " +
               a.reason + "|";
    }
    const std::string id = std::to_string(cheat);
    EXPECT_EQ(log, "4 remove " + id + " eve |3 unban 0 eve |2 ban 0 eve spam|1 restore " + id + " eve |0 remove " +
                       id + " eve impossible score|");
}

// A daily run is on its day's board and on no other; an ordinary run on every board but the
// daily ones. Each day's board is its own, ranked within itself, and moderation keeps it right.
TEST_P(StoreTest, ADailyRunIsOnItsDaysBoardAloneAndModerationKeepsItRight) {
    const int64_t day = kNow / kDay;  // today
    auto daily = [&](const std::string& name, uint32_t score, int64_t ofDay, const std::string& bytes) {
        NewRun r = Run(name, score, kNow - 20, bytes);
        r.flags = 8;
        r.day = ofDay;
        return r;
    };
    auto board = [&](Period p, int64_t at) {
        std::string out;
        for (const auto& r : store_->Top(10, p, at)) out += r.name + ":" + std::to_string(r.score) + " ";
        return out;
    };
    ASSERT_EQ(store_->Insert(Run("ann", 500, kNow - 30, "ordinary")).rank, 1);
    const server::Inserted evesBest = store_->Insert(daily("eve", 900, day, "eve today"));
    EXPECT_EQ(evesBest.rank, 1) << "ranked on its day's board, where it is alone";
    EXPECT_EQ(store_->Insert(daily("eve", 300, day, "eve again")).rank, 1) << "her own best is not ahead of her";
    EXPECT_EQ(store_->Insert(daily("bob", 400, day, "bob today")).rank, 2);
    EXPECT_EQ(store_->Insert(daily("ann", 700, day - 1, "ann yesterday")).rank, 1) << "yesterday's board is its own";

    for (Period p : {Period::All, Period::Week, Period::Day}) {
        EXPECT_EQ(board(p, kNow), "ann:500 ") << "no daily run on an ordinary board: " << static_cast<int>(p);
    }
    EXPECT_EQ(board(Period::Daily, kNow), "eve:900 bob:400 ");
    EXPECT_EQ(board(Period::Daily, day * kDay), "eve:900 bob:400 ") << "the day from its first second";
    EXPECT_EQ(board(Period::Daily, kNow - kDay), "ann:700 ");
    EXPECT_EQ(board(Period::Daily, kNow + kDay), "");
    EXPECT_EQ(store_->Insert(Run("bob", 450, kNow - 10, "bob ordinary")).rank, 2) << "ranked among the ordinary alone";

    server::RemoveRun(*store_, evesBest.id, "", kNow);
    EXPECT_EQ(board(Period::Daily, kNow), "bob:400 eve:300 ") << "eve's other run of the day stands";
    EXPECT_EQ(board(Period::All, kNow), "ann:500 bob:450 ");
    server::BanName(*store_, "ann", "", kNow);
    EXPECT_EQ(board(Period::Daily, kNow - kDay), "");
    EXPECT_EQ(board(Period::All, kNow), "bob:450 ");
    server::UnbanName(*store_, "ann", "", kNow);
    server::RestoreRun(*store_, evesBest.id, "", kNow);
    EXPECT_EQ(board(Period::Daily, kNow - kDay), "ann:700 ");
    EXPECT_EQ(board(Period::Daily, kNow), "eve:900 bob:400 ");
    for (Period p : {Period::All, Period::Week, Period::Day}) EXPECT_EQ(board(p, kNow), "ann:500 bob:450 ");
}

// Before schema 7 a daily run was stored as any run, on the ordinary boards. Upgraded, it is
// on its day's board (the day read from its file) and off the others, its name's ordinary
// bests made again from its ordinary runs.
TEST_P(StoreTest, ASchemaSixBoardsDailyRunsMoveToTheirDaysBoard) {
    const uint32_t day = 20821;  // 2027-01-03
    replay::Replay game = replay::PlayRecorded(replay::DailyState(day), [](uint32_t, const game::State&) { return 0; }, "t");
    game.flags |= replay::kDaily;
    game.formatVersion = replay::kDailyFormatVersion;
    game.day = day;
    NewRun asBefore = Run("eve", 900, kNow, replay::Encode(game));
    asBefore.flags = game.flags;  // as a schema-6 server stored it: no day, eve's best on every board
    ASSERT_EQ(store_->Insert(asBefore).rank, 1);
    store_->Insert(Run("eve", 200, kNow, "eve's ordinary run"));
    store_->Insert(Run("bob", 500, kNow, "bob's"));
    store_->InTransaction([](const server::SqlRun& run) {
        run("ALTER TABLE runs DROP COLUMN day", {});
        run("UPDATE schema_version SET version = 6", {});
    });
    store_.reset();
    store_ = server::OpenStore(url_, 2);
    EXPECT_EQ(store_->SchemaVersion(), server::kSchemaVersion);
    auto board = [&](Period p, int64_t at) {
        std::string out;
        for (const auto& r : store_->Top(10, p, at)) out += r.name + ":" + std::to_string(r.score) + " ";
        return out;
    };
    for (Period p : {Period::All, Period::Week, Period::Day}) EXPECT_EQ(board(p, kNow), "bob:500 eve:200 ");
    EXPECT_EQ(board(Period::Daily, int64_t{day} * kDay), "eve:900 ");
    EXPECT_EQ(board(Period::Daily, kNow), "");
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, testing::Values("sqlite", "postgresql"));

// A database of the first schema, before the bests tables: its runs are on every board once upgraded.
// The week's and the day's start are one rule: the SQL that fills an upgraded board's
// periods gives what PeriodStart gives, at the edges of a week and of a day.
TEST(StorePeriods, TheRuleInSqlIsPeriodStart) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const int64_t monday = 1797811200;  // 2026-12-21 00:00 UTC
    for (const int64_t t : {int64_t{0}, int64_t{1}, monday - 1, monday, monday + 1, monday + 6 * kDay + kDay - 1,
                            monday + 7 * kDay, monday + 3 * kDay + 4321}) {
        for (const Period p : {Period::Week, Period::Day}) {
            const std::string sql = std::string("SELECT ") + (p == Period::Week ? server::queries::kWeekStart : server::queries::kDayStart) +
                                    " FROM (SELECT " + std::to_string(t) + " AS created)";
            sqlite3_stmt* s = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
            ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int64(s, 0), server::PeriodStart(p, t)) << sql;
            sqlite3_finalize(s);
        }
    }
    EXPECT_EQ(server::PeriodStart(Period::Week, monday + 6 * kDay), monday);
    EXPECT_EQ(server::PeriodStart(Period::Week, monday - 1), monday - 7 * kDay);
    sqlite3_close(db);
}

TEST(StoreUpgrade, AVersionOneSqliteBoardIsUpgradedWithItsBestsFilledIn) {
    TempDir dir;
    std::string path = dir.File("old.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* v1 =
        "CREATE TABLE schema_version (version INTEGER NOT NULL);"
        "INSERT INTO schema_version (version) VALUES (1);"
        "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
        " score INTEGER NOT NULL, updates INTEGER NOT NULL, flags INTEGER NOT NULL,"
        " created INTEGER NOT NULL, digest BLOB NOT NULL UNIQUE, replay BLOB NOT NULL);"
        "INSERT INTO runs (name, score, updates, flags, created, digest, replay) VALUES"
        " ('ann', 5, 1, 0, 1, x'01', x'01'), ('ann', 9, 1, 0, 1, x'02', x'02'), ('bob', 7, 1, 0, 1, x'03', x'03');";
    ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto store = server::OpenStore("sqlite:" + path, 1);
    EXPECT_EQ(store->SchemaVersion(), server::kSchemaVersion);
    for (Period p : {Period::All, Period::Week, Period::Day}) {
        auto top = store->Top(10, p, 1);  // the runs were stored in the first second of 1970
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0].name, "ann");
        EXPECT_EQ(top[0].score, 9u);
        EXPECT_EQ(top[1].name, "bob");
    }
    server::RemoveRun(*store, 2, "", 2);  // ann's 9: her 5 is her best again
    EXPECT_EQ(store->Top(10, Period::Week, 1)[1].score, 5u);
}

// The same on PostgreSQL, where every server of a board upgrades it: a board of the first
// schema, made over the shared test database, ends at this one with moderation working.
TEST(StoreUpgrade, AVersionOnePostgresBoardIsUpgradedAndModerated) {
    const std::string url = PostgresUrl();
    if (url.empty()) GTEST_SKIP() << "KD_TEST_POSTGRES is not set";
    const std::string v1 =
        "SET client_min_messages = warning;"
        "DROP TABLE IF EXISTS schema_version, runs, bests, period_bests, bans, audit, score_counts, score_groups, score_buckets;"
        "CREATE TABLE schema_version (version INTEGER NOT NULL);"
        "INSERT INTO schema_version (version) VALUES (1);"
        "CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL,"
        " score BIGINT NOT NULL, updates BIGINT NOT NULL, flags BIGINT NOT NULL,"
        " created BIGINT NOT NULL, digest BYTEA NOT NULL UNIQUE, replay BYTEA NOT NULL);"
        "INSERT INTO runs (name, score, updates, flags, created, digest, replay) VALUES"
        " ('ann', 5, 1, 0, 1, '\\x01', '\\x01'), ('ann', 9, 1, 0, 1, '\\x02', '\\x02'), ('bob', 7, 1, 0, 1, '\\x03', '\\x03');";
    const std::string command = "psql -q -X -v ON_ERROR_STOP=1 -d '" + url + "' -c \"" + v1 + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto store = server::OpenStore(url, 1);
    EXPECT_EQ(store->SchemaVersion(), server::kSchemaVersion);
    auto top = store->Top(10, Period::All, 1);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].score, 9u);
    server::RemoveRun(*store, top[0].id, "", 2);
    top = store->Top(10, Period::Day, 1);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "bob");
    EXPECT_EQ(top[1].score, 5u) << "ann's other run is her best again";
}

// A board of schema 5 keyed its runs by their files' bytes, so one game could be on it twice
// under two version texts. Upgraded, the earliest copy holds the game's key: every copy of
// the game is known, both stored runs stay, and a third copy is not stored.
TEST(StoreUpgrade, ASchemaFiveBoardKnowsEachGameOnceWhateverItsVersionText) {
    TempDir dir;
    const std::string url = "sqlite:" + dir.File("v5.db");
    auto copy = [](const std::string& version) {
        return replay::Encode(replay::PlayRecorded(1, [](uint32_t, const game::State&) { return 0; }, version));
    };
    const std::string first = copy("1.1.0"), second = copy("1.2.0"), third = copy("1.3.0");
    ASSERT_NE(first, second);
    int64_t ids[2] = {};
    {
        auto store = server::OpenStore(url, 1);
        int i = 0;
        for (const std::string* bytes : {&first, &second}) {
            NewRun r;
            r.name = "ann";
            r.score = 9;
            r.updates = 126;
            r.replay = *bytes;
            r.digest = server::Sha256(*bytes);  // as a schema-5 server keyed it
            ids[i++] = store->Insert(r).id;
        }
        ASSERT_GT(ids[1], 0) << "two copies of a game under byte keys";
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("v5.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE runs DROP COLUMN day; UPDATE schema_version SET version = 5", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto store = server::OpenStore(url, 1);
    EXPECT_EQ(store->SchemaVersion(), server::kSchemaVersion);
    EXPECT_EQ(server::GameKey(first), server::GameKey(third));
    EXPECT_TRUE(store->Known(server::GameKey(third)));
    EXPECT_TRUE(store->Find(ids[0]) && store->Find(ids[1]));
    EXPECT_EQ(store->Replay(ids[1]), std::optional<std::string>(second));
    NewRun again;
    again.name = "bob";
    again.score = 9;
    again.replay = third;
    again.digest = server::GameKey(third);
    EXPECT_EQ(store->Insert(again).id, 0);
}

TEST(StoreUpgrade, ANewerBoardOrAnUnknownKindIsRefusedAndLeftAlone) {
    TempDir dir;
    std::string path = dir.File("new.db");
    server::OpenStore("sqlite:" + path, 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    try {
        server::OpenStore("sqlite:" + path, 1);
        ADD_FAILURE() << "a newer schema was opened";
    } catch (const server::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("99"), std::string::npos) << e.what();
    }
    EXPECT_THROW(server::OpenStore("mysql://x:secret@host/db", 1), server::StoreError);
    EXPECT_THROW(server::OpenStore("sqlite:" + dir.File("no/such/folder/db"), 1), server::StoreError);
}

}  // namespace
