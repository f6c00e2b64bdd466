/*
 * Keeps runs, their replays and the boards built from them in one SQLite database file. Reads
 * borrow a pooled connection, take a cached statement from it, bind, step and reset it. Opening
 * the store upgrades the schema in one transaction before a caller can use it. Inserts take
 * another path: they queue in the writer, whose thread gives CommitBatch a batch that is stored,
 * ranked and committed together. Ranks rest on count tables that triggers keep in step with the
 * bests, so a run's best is written before its rank is read.
 */
#include "server/sqlite_store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/pool.h"
#include "server/queries.h"
#include "server/store_writer.h"

namespace server {

namespace {

// One connection and its prepared statements, used by one thread at a time.
class Connection {
public:
    explicit Connection(const std::string& path) {
        // NOMUTEX drops SQLite's own lock on the connection, so two threads must not use one
        // Connection at once; the pool hands it to one holder at a time.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // A failed open can still leave a handle that has to be closed, and the destructor
            // does not run when the constructor throws. The message is copied first because it
            // belongs to the handle.
            sqlite3_close(db_);
            throw StoreError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        Exec("PRAGMA journal_mode = WAL");
        // In WAL mode FULL syncs the log at each commit. NORMAL would leave that to the
        // checkpoints, and a power cut could then lose runs already answered as stored.
        Exec("PRAGMA synchronous = FULL");
        // The log is copied back into the file every 10,000 pages (40 MB), not every 1,000:
        // a page written by many commits meanwhile is copied once. Each commit is synced as before.
        Exec("PRAGMA wal_autocheckpoint = 10000");
    }
    ~Connection() {
        // Statements go before the connection, since sqlite3_close refuses to close one that still
        // has any. An entry left null by a failed prepare does no harm here: finalizing null does
        // nothing.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    // Runs all the statements of the string in turn and stops at the first that fails; those
    // before it stay done unless a transaction around them is rolled back.
    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string why = message ? message : sqlite3_errmsg(db_);
            // The message was allocated by SQLite and must go back through sqlite3_free; it has
            // been copied into why by then.
            sqlite3_free(message);
            throw StoreError(why);
        }
    }

    // The statement, reset and cleared, ready for its parameters.
    sqlite3_stmt* Prepare(const char* sql) {
        // A reference into the map, so that preparing fills the cache entry itself. When preparing
        // fails the entry stays null and the next call tries again.
        sqlite3_stmt*& stmt = statements_[sql];
        if (!stmt && sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            throw StoreError(sqlite3_errmsg(db_));
        }
        // A reset keeps the old parameters, so they are cleared as well; one left unbound by the
        // next user then reads as NULL and not as an earlier caller's value.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }

    // SQLITE_ROW or SQLITE_DONE; anything else throws.
    int Step(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db_));
        return rc;
    }

    // The raw handle, for the backup's source and for a ROLLBACK whose failure must not throw.
    sqlite3* db() { return db_; }

private:
    sqlite3* db_ = nullptr;
    // Keyed by the address of the SQL, not its text. The pointer must therefore stay valid with
    // the same text as long as the connection lives, as a string literal does; a reused buffer
    // would find the statement of its earlier text.
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

void BindText(sqlite3_stmt* s, int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may be gone before the statement is
    // stepped. The length is given, so no closing zero is looked for.
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
void BindBlob(sqlite3_stmt* s, int i, const std::string& v) {
    // An empty string is bound as a blob of length zero, not as NULL, because data() is never
    // null; a NOT NULL column accepts it.
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* s, int i) {
    // The blob is asked for before its size, the order SQLite advises, so that no conversion comes
    // between them. SQLite gives a null pointer for a zero-length blob as well as for NULL, and
    // both become an empty string.
    const void* p = sqlite3_column_blob(s, i);
    int n = sqlite3_column_bytes(s, i);
    return p ? std::string(static_cast<const char*>(p), n) : std::string();
}

// Every query read with this must select id, name, score, updates, flags and created in that
// order, since the columns are taken by position.
RunRecord ReadRun(sqlite3_stmt* s) {
    RunRecord r;
    r.id = sqlite3_column_int64(s, 0);
    r.name = ColumnBytes(s, 1);
    r.score = static_cast<uint32_t>(sqlite3_column_int64(s, 2));
    r.updates = static_cast<uint32_t>(sqlite3_column_int64(s, 3));
    r.flags = static_cast<uint32_t>(sqlite3_column_int64(s, 4));
    r.created = sqlite3_column_int64(s, 5);
    return r;
}

// Each step brings a database of the version before it to its own version.
const char* const kMigrations[] = {
    // 1: the runs
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "INSERT INTO schema_version (version) VALUES (1);"
    "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
    " score INTEGER NOT NULL, updates INTEGER NOT NULL, flags INTEGER NOT NULL,"
    " created INTEGER NOT NULL, digest BLOB NOT NULL UNIQUE, replay BLOB NOT NULL);"
    "CREATE INDEX runs_created ON runs (created);",
    // 2: each name's best, so that the board reads a few rows however many runs there are
    "CREATE TABLE bests (name TEXT PRIMARY KEY, run_id INTEGER NOT NULL, score INTEGER NOT NULL);"
    "CREATE INDEX bests_score ON bests (score DESC, run_id);"
    "UPDATE schema_version SET version = 2;",  // then queries::kFillBests
    // 3: each name's best of each week and day, for the boards of this week and today
    "CREATE TABLE period_bests (period INTEGER NOT NULL, start INTEGER NOT NULL, name TEXT NOT NULL,"
    " run_id INTEGER NOT NULL, score INTEGER NOT NULL, PRIMARY KEY (period, start, name));"
    "CREATE INDEX period_bests_score ON period_bests (period, start, score DESC, run_id);"
    "UPDATE schema_version SET version = 3;",  // then queries::kFillWeekBests, kFillDayBests
    // 4: moderation: runs taken off the board (kept for restore), banned names, the audit log
    "ALTER TABLE runs ADD COLUMN removed INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_name ON runs (name, score DESC, id);"
    "CREATE TABLE bans (name TEXT PRIMARY KEY, created INTEGER NOT NULL);"
    "CREATE TABLE audit (id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL, action TEXT NOT NULL,"
    " run_id INTEGER, name TEXT NOT NULL, reason TEXT NOT NULL);"
    "UPDATE schema_version SET version = 4;",
    // 5: how many bests stand at each score and in each bucket of 1024 scores, kept by the
    // bests' own triggers, so that a run's rank sums a bounded number of rows however many
    // names there are
    "CREATE TABLE score_counts (score INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    "CREATE TABLE score_buckets (bucket INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    "INSERT INTO score_counts (score, n) SELECT score, COUNT(*) FROM bests GROUP BY score;"
    "INSERT INTO score_buckets (bucket, n) SELECT score / 1024, COUNT(*) FROM bests GROUP BY score / 1024;"
    "CREATE TRIGGER bests_counted AFTER INSERT ON bests BEGIN"
    " INSERT INTO score_counts (score, n) VALUES (NEW.score, 1) ON CONFLICT (score) DO UPDATE SET n = n + 1;"
    " INSERT INTO score_buckets (bucket, n) VALUES (NEW.score / 1024, 1) ON CONFLICT (bucket) DO UPDATE SET n = n + 1;"
    " END;"
    "CREATE TRIGGER bests_uncounted AFTER DELETE ON bests BEGIN"
    " UPDATE score_counts SET n = n - 1 WHERE score = OLD.score;"
    " UPDATE score_buckets SET n = n - 1 WHERE bucket = OLD.score / 1024;"
    " END;"
    "CREATE TRIGGER bests_recounted AFTER UPDATE OF score ON bests BEGIN"
    " UPDATE score_counts SET n = n - 1 WHERE score = OLD.score;"
    " INSERT INTO score_counts (score, n) VALUES (NEW.score, 1) ON CONFLICT (score) DO UPDATE SET n = n + 1;"
    " UPDATE score_buckets SET n = n - 1 WHERE bucket = OLD.score / 1024;"
    " INSERT INTO score_buckets (bucket, n) VALUES (NEW.score / 1024, 1) ON CONFLICT (bucket) DO UPDATE SET n = n + 1;"
    " END;"
    "UPDATE schema_version SET version = 5;",
    // 6: each run keyed by its game, not its file's bytes
    "UPDATE schema_version SET version = 6;",  // then each run rekeyed (queries::kRekeyRun)
    // 7: a daily run's day, for its day's board (period_bests of period 3); NULL for the others
    ("ALTER TABLE runs ADD COLUMN day INTEGER;"
     "UPDATE schema_version SET version = 7;"),  // then the daily runs stored before given theirs
    // 8: how many bests stand in each group of 32 scores, so that a rank reads at most 31
    // scores' counts instead of up to 1023 (counted afresh: a board its tests took back a
    // version may have the table)
    "CREATE TABLE IF NOT EXISTS score_groups (grp INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    "DELETE FROM score_groups;"
    "INSERT INTO score_groups (grp, n) SELECT score / 32, COUNT(*) FROM bests GROUP BY score / 32;"
    "DROP TRIGGER IF EXISTS bests_counted;"
    "DROP TRIGGER IF EXISTS bests_uncounted;"
    "DROP TRIGGER IF EXISTS bests_recounted;"
    "CREATE TRIGGER bests_counted AFTER INSERT ON bests BEGIN"
    " INSERT INTO score_counts (score, n) VALUES (NEW.score, 1) ON CONFLICT (score) DO UPDATE SET n = n + 1;"
    " INSERT INTO score_groups (grp, n) VALUES (NEW.score / 32, 1) ON CONFLICT (grp) DO UPDATE SET n = n + 1;"
    " INSERT INTO score_buckets (bucket, n) VALUES (NEW.score / 1024, 1) ON CONFLICT (bucket) DO UPDATE SET n = n + 1;"
    " END;"
    "CREATE TRIGGER bests_uncounted AFTER DELETE ON bests BEGIN"
    " UPDATE score_counts SET n = n - 1 WHERE score = OLD.score;"
    " UPDATE score_groups SET n = n - 1 WHERE grp = OLD.score / 32;"
    " UPDATE score_buckets SET n = n - 1 WHERE bucket = OLD.score / 1024;"
    " END;"
    "CREATE TRIGGER bests_recounted AFTER UPDATE OF score ON bests BEGIN"
    " UPDATE score_counts SET n = n - 1 WHERE score = OLD.score;"
    " INSERT INTO score_counts (score, n) VALUES (NEW.score, 1) ON CONFLICT (score) DO UPDATE SET n = n + 1;"
    " UPDATE score_groups SET n = n - 1 WHERE grp = OLD.score / 32;"
    " INSERT INTO score_groups (grp, n) VALUES (NEW.score / 32, 1) ON CONFLICT (grp) DO UPDATE SET n = n + 1;"
    " UPDATE score_buckets SET n = n - 1 WHERE bucket = OLD.score / 1024;"
    " INSERT INTO score_buckets (bucket, n) VALUES (NEW.score / 1024, 1) ON CONFLICT (bucket) DO UPDATE SET n = n + 1;"
    " END;"
    "UPDATE schema_version SET version = 8;",
    // 9: a step of the other store's (its counts kept once a statement); this one's stand
    "UPDATE schema_version SET version = 9;",
};
// A step added without raising kSchemaVersion, or the reverse, stops the build.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kSchemaVersion, "one step a version");

class SqliteStore : public Store {
public:
    SqliteStore(const std::string& path, int connections)
        : pool_([path] { return std::make_unique<Connection>(path); }, connections) {
        // Both members exist by now, but the writer's thread finds nothing to do until the
        // constructor is through, so no run is written to an old schema. A failed upgrade throws
        // and no store is made.
        auto c = pool_.Take();
        Upgrade(*c);
    }

    // Group commit on the store's writer thread (server/store_writer.h): the runs waiting
    // when a commit begins share its transaction and its one sync.
    Inserted Insert(const NewRun& run) override { return InsertAndWait(*this, run); }
    // done is called on the writer's thread. It must not call Insert, which would wait for that
    // same thread to write.
    void InsertLater(NewRun run, InsertDone done) override { writer_.Add(std::move(run), std::move(done)); }

    // The rank: read in the batch's transaction once all of it is written, so that runs
    // committed together count each other, as a read after the commit would.
    static int64_t Rank(Connection& c, const NewRun& run, int64_t id) {
        if (run.day >= 0) {
            // A daily run is ranked within its own day. The start bound here has to equal the one
            // InsertIn stores for the run, or it would be counted against another day's rows.
            SqlRows ahead = Rows(c, queries::kAheadOnDay, {run.day * kDaySeconds, run.name, int64_t{run.score}, id});
            // Rows gives text, so the count is parsed back. With no run ahead it is 0 and the rank
            // is 1.
            return std::stoll(ahead.at(0).at(0)) + 1;
        }
        sqlite3_stmt* s = c.Prepare(queries::kAhead);
        const int64_t bucket = run.score / queries::kScoreBucket;
        int at = 0;
        // Bound as bucket, score, first score of the next bucket, id. With buckets of 1024 scores,
        // a score of 5000 gives bucket 4 and 5120 as the next start. The sum is done in 64 bits
        // because the next start after the highest 32-bit score, 4294967296, no longer fits in 32.
        for (int64_t v : {bucket, int64_t{run.score}, (bucket + 1) * queries::kScoreBucket, id}) sqlite3_bind_int64(s, ++at, v);
        BindText(s, ++at, run.name);
        c.Step(s);
        int64_t ahead = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        return ahead + 1;
    }

    bool Known(const std::string& digest) override {
        auto c = pool_.Take();
        sqlite3_stmt* s = c->Prepare(queries::kKnown);
        BindBlob(s, 1, digest);
        bool known = c->Step(s) == SQLITE_ROW;
        // A statement left on a row would keep its read transaction open after the connection
        // returns to the pool, holding an old snapshot and keeping checkpoints from finishing.
        sqlite3_reset(s);
        return known;
    }

    // One statement gives both answers, so they describe the same moment of the database and cost
    // one trip to the pool.
    Standing BannedAndKnown(const std::string& name, const std::string& digest) override {
        auto c = pool_.Take();
        sqlite3_stmt* s = c->Prepare(queries::kBannedAndKnown);
        BindText(s, 1, name);
        BindBlob(s, 2, digest);
        c->Step(s);
        Standing standing{sqlite3_column_int(s, 0) != 0, sqlite3_column_int(s, 1) != 0};
        sqlite3_reset(s);
        return standing;
    }

    std::vector<RunRecord> Top(int limit, Period period, int64_t now) override {
        auto c = pool_.Take();
        sqlite3_stmt* s;
        if (period == Period::All) {
            s = c->Prepare(queries::kTopAll);
            sqlite3_bind_int(s, 1, limit);
        } else {
            s = c->Prepare(queries::kTopOfPeriod);
            // The enum's number is what period_bests stores, so renumbering Period would cut the
            // boards off from the rows already written.
            sqlite3_bind_int(s, 1, static_cast<int>(period));
            sqlite3_bind_int64(s, 2, PeriodStart(period, now));
            sqlite3_bind_int(s, 3, limit);
        }
        std::vector<RunRecord> runs;
        while (c->Step(s) == SQLITE_ROW) runs.push_back(ReadRun(s));
        sqlite3_reset(s);
        return runs;
    }

    std::optional<RunRecord> Find(int64_t id) override {
        auto c = pool_.Take();
        sqlite3_stmt* s = c->Prepare(queries::kFind);
        sqlite3_bind_int64(s, 1, id);
        // Stays empty when the query gives no row, so an unknown id is an answer and not an error.
        std::optional<RunRecord> run;
        if (c->Step(s) == SQLITE_ROW) run = ReadRun(s);
        sqlite3_reset(s);
        return run;
    }

    std::optional<std::string> Replay(int64_t id) override {
        auto c = pool_.Take();
        sqlite3_stmt* s = c->Prepare(queries::kReplay);
        sqlite3_bind_int64(s, 1, id);
        std::optional<std::string> bytes;
        // A replay of no bytes still sets the optional; only a missing row leaves it empty.
        if (c->Step(s) == SQLITE_ROW) bytes = ColumnBytes(s, 0);
        sqlite3_reset(s);
        return bytes;
    }

    int SchemaVersion() override {
        auto c = pool_.Take();
        return VersionOf(*c);
    }

    bool Healthy() override {
        try {
            auto c = pool_.Take();
            // This reads no table, so it shows that a connection can be had and runs a statement,
            // not that the stored data can be read.
            sqlite3_stmt* s = c->Prepare("SELECT 1");
            bool ok = c->Step(s) == SQLITE_ROW;
            sqlite3_reset(s);
            return ok;
        } catch (const StoreError&) {
            return false;
        }
    }

    // The sql pointer becomes a key of the statement cache, so it should be a constant and not a
    // string built for the call.
    SqlRows Query(const char* sql, const std::vector<SqlValue>& params) override {
        auto c = pool_.Take();
        return Rows(*c, sql, params);
    }

    void InTransaction(const std::function<void(const SqlRun& run)>& body) override {
        auto c = pool_.Take();
        // IMMEDIATE takes the write lock now, where the busy timeout can wait for it. A plain
        // BEGIN that read first could fail at its first write because another connection had
        // written since.
        c->Exec("BEGIN IMMEDIATE");
        try {
            // The body must work through the function it is given. The store's other methods use
            // another connection, which does not see these uncommitted writes, and an Insert from
            // here would wait for the write lock held here.
            body([&c](const char* sql, const std::vector<SqlValue>& params) { return Rows(*c, sql, params); });
            c->Exec("COMMIT");
        } catch (...) {
            // Called directly and its result ignored: SQLite may have rolled back by itself after
            // some errors, and a throw here would replace the error that matters.
            sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // In one step, so that the copy is the board as one read transaction saw it: in WAL mode
    // that holds up no writer, and every run committed before it began is in the copy. Made
    // beside the file and renamed to it, so that a copy cut short never has its name.
    void Backup(const std::string& file) override {
        const std::string partial = file + ".partial";
        // A partial copy left by an earlier attempt would otherwise be opened as an existing
        // database. Usually there is none, so the result is not looked at.
        std::remove(partial.c_str());
        sqlite3* into = nullptr;
        if (sqlite3_open_v2(partial.c_str(), &into, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            std::string why = into ? sqlite3_errmsg(into) : "out of memory";
            sqlite3_close(into);
            throw StoreError("cannot make " + partial + ": " + why);
        }
        auto c = pool_.Take();
        sqlite3_backup* copy = sqlite3_backup_init(into, "main", c->db(), "main");
        // When the backup cannot start, SQLite leaves the error on the destination's handle, not
        // on the source's.
        int rc = copy ? SQLITE_OK : sqlite3_errcode(into);
        for (int tries = 0; copy && tries < 1000; ++tries) {
            // -1 copies all the pages in one call. A busy or locked database is tried again after
            // 10 ms, up to 1000 times, so the pauses add up to about 10 seconds; any other outcome
            // ends the loop.
            rc = sqlite3_backup_step(copy, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Finished before into is closed, as an open backup keeps its destination from closing.
        if (copy) sqlite3_backup_finish(copy);
        // Only SQLITE_DONE counts as a whole copy. From here on a non-empty why means failure, and
        // each later step runs only while it is empty.
        std::string why = rc == SQLITE_DONE ? "" : sqlite3_errstr(rc);
        if (why.empty() && sqlite3_exec(into, "PRAGMA integrity_check", nullptr, nullptr, nullptr) != SQLITE_OK) {
            why = sqlite3_errmsg(into);
        }
        sqlite3_close(into);
        // Renamed only after the handle is closed, so that nothing is still being written under
        // the final name.
        if (why.empty() && std::rename(partial.c_str(), file.c_str()) != 0) why = "cannot name it " + file;
        if (!why.empty()) {
            std::remove(partial.c_str());
            throw StoreError("the backup failed: " + why);
        }
    }

private:
    static SqlRows Rows(Connection& c, const char* sql, const std::vector<SqlValue>& params) {
        sqlite3_stmt* s = c.Prepare(sql);
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] goes to position 1.
            const int at = static_cast<int>(i + 1);
            switch (params[i].kind) {
                case SqlValue::Number: sqlite3_bind_int64(s, at, params[i].number); break;
                case SqlValue::Text: BindText(s, at, params[i].string); break;
                case SqlValue::Null: sqlite3_bind_null(s, at); break;
            }
        }
        SqlRows rows;
        while (c.Step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* text = sqlite3_column_text(s, i);
                // NULL and empty text both come out as "", so a caller that must tell them apart
                // has to do so in its SQL.
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(s);
        return rows;
    }

    static int VersionOf(Connection& c) {
        // A new file has no schema_version table, and preparing a SELECT from it would throw;
        // asking sqlite_master first turns that case into version 0.
        sqlite3_stmt* s = c.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
        c.Step(s);
        bool exists = sqlite3_column_int(s, 0) > 0;
        sqlite3_reset(s);
        if (!exists) return 0;
        s = c.Prepare("SELECT version FROM schema_version");
        int version = c.Step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        sqlite3_reset(s);
        return version;
    }

    static void Upgrade(Connection& c) {
        // The lock is taken before the version is read. Of two processes starting together, the
        // second waits and then sees the version the first one left. The steps share this
        // transaction, so a failure in a late one undoes the earlier ones too.
        c.Exec("BEGIN IMMEDIATE");
        try {
            UpgradeSchema(
                VersionOf(c), kMigrations, [&c](const char* sql) { c.Exec(sql); },
                [&c](const char* sql, const std::vector<SqlValue>& params) { return Rows(c, sql, params); },
                [&c] {
                    // The ids are gathered in full first, so that no SELECT over the runs is still
                    // open while their rows are being changed.
                    std::vector<int64_t> ids;
                    sqlite3_stmt* s = c.Prepare(queries::kRunIds);
                    while (c.Step(s) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
                    sqlite3_reset(s);
                    return ids;
                },
                [&c](int64_t id) {
                    sqlite3_stmt* s = c.Prepare(queries::kReplayOfAnyRun);
                    sqlite3_bind_int64(s, 1, id);
                    // A missing row and an empty replay give the same empty string.
                    std::string bytes = c.Step(s) == SQLITE_ROW ? ColumnBytes(s, 0) : std::string();
                    sqlite3_reset(s);
                    return bytes;
                },
                [&c](int64_t id, const std::string& key) {
                    sqlite3_stmt* s = c.Prepare(queries::kRekeyRun);
                    BindBlob(s, 1, key);
                    sqlite3_bind_int64(s, 2, id);
                    BindBlob(s, 3, key);
                    c.Step(s);
                    sqlite3_reset(s);
                });
            c.Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Opens no transaction of its own: the run, its bests and the ban check belong to the
    // caller's, so a run is never stored without its board rows.
    static Inserted InsertIn(Connection& c, const NewRun& run) {
        Inserted result;
        if (run.refuseBanned && !Rows(c, queries::kIsBanned, {run.name}).empty()) {
            // Returned with no id, which is how CommitBatch knows there is nothing to rank.
            result.banned = true;
            return result;
        }
        sqlite3_stmt* s = c.Prepare(queries::kInsertRun);
        BindText(s, 1, run.name);
        sqlite3_bind_int64(s, 2, run.score);
        sqlite3_bind_int64(s, 3, run.updates);
        sqlite3_bind_int64(s, 4, run.flags);
        sqlite3_bind_int64(s, 5, run.created);
        BindBlob(s, 6, run.digest);
        BindBlob(s, 7, run.replay);
        if (run.day >= 0) {
            sqlite3_bind_int64(s, 8, run.day);
        } else {
            sqlite3_bind_null(s, 8);
        }
        // The statement answers with the new row's id. No row is taken as nothing stored, and the
        // bests are then left alone.
        if (c.Step(s) == SQLITE_ROW) result.id = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        if (!result.id) return result;
        if (run.day >= 0) {
            // A daily run stands on its day's board only; it touches neither the all-time bests
            // nor those of the week and day.
            UpsertPeriodBest(c, Period::Daily, run.day * kDaySeconds, run, result.id);
            return result;
        }

        s = c.Prepare(queries::kUpsertBest);
        BindText(s, 1, run.name);
        sqlite3_bind_int64(s, 2, result.id);
        sqlite3_bind_int64(s, 3, run.score);
        BindText(s, 4, run.name);
        // A change to bests fires the triggers that adjust the score counts, in this same
        // transaction, so the Rank that follows reads them up to date.
        c.Step(s);
        sqlite3_reset(s);
        // The periods come from the run's own time, not the time of writing, so a run that waited
        // in the queue past midnight still counts for the day it was made.
        for (Period p : {Period::Week, Period::Day}) UpsertPeriodBest(c, p, PeriodStart(p, run.created), run, result.id);
        return result;
    }

    static void UpsertPeriodBest(Connection& c, Period p, int64_t start, const NewRun& run, int64_t id) {
        sqlite3_stmt* s = c.Prepare(queries::kUpsertPeriodBest);
        sqlite3_bind_int(s, 1, static_cast<int>(p));
        // start is part of the table's key. It must be the exact number that readers look up, or
        // the name gets a second row which no board shows.
        sqlite3_bind_int64(s, 2, start);
        BindText(s, 3, run.name);
        sqlite3_bind_int64(s, 4, id);
        sqlite3_bind_int64(s, 5, run.score);
        BindText(s, 6, run.name);
        c.Step(s);
        sqlite3_reset(s);
    }

    void CommitBatch(std::vector<StoreWriter::Pending>& batch) {
        auto c = pool_.Take();
        c->Exec("BEGIN IMMEDIATE");
        try {
            for (StoreWriter::Pending& p : batch) p.result = InsertIn(*c, p.run);
            // A second pass, because a later run of the batch may beat an earlier one. If 900 and
            // then 1000 by another name arrive on an empty board, ranking during the first pass
            // would give both rank 1; here 900 gets rank 2.
            for (StoreWriter::Pending& p : batch) {
                if (p.result.id) p.result.rank = Rank(*c, p.run, p.result.id);
            }
            c->Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            // Thrown on to the writer, which answers every run of the batch with this error, as
            // none of them was stored.
            throw;
        }
    }

    Pool<Connection> pool_;
    // Its destructor writes the runs still waiting, and CommitBatch needs pool_ for that, so a
    // member declared after this one would already be gone by then.
    StoreWriter writer_{[this](std::vector<StoreWriter::Pending>& batch) { CommitBatch(batch); }};  // last: it goes first
};

}  // namespace

// Throws StoreError when the file cannot be opened; once it returns, the schema upgrade has been
// committed.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections) {
    return std::make_unique<SqliteStore>(path, connections);
}

}  // namespace server
