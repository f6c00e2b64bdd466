#include "server/postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "server/pool.h"
#include "server/queries.h"
#include "server/store_writer.h"

namespace server {

namespace {

// "?" numbered as PostgreSQL wants them: "$1", "$2", ... (the statements hold no quoted "?").
std::string Numbered(const char* sql) {
    // For example "period = ? AND start = ?" becomes "period = $1 AND start = $2". Numbers follow
    // the order of appearance, so a value used twice must also be bound twice.
    std::string out;
    int n = 0;
    for (const char* p = sql; *p; ++p) {
        if (*p == '?') {
            out += '$' + std::to_string(++n);
        } else {
            out += *p;
        }
    }
    return out;
}

// Parameters as libpq takes them: text, or binary for the bytes of a digest or replay.
struct Params {
    std::vector<std::string> values;
    std::vector<int> binary;
    std::vector<bool> null;
    Params& Null() {
        Text("");
        null.back() = true;
        return *this;
    }
    Params& Text(const std::string& v) {
        values.push_back(v);
        binary.push_back(0);
        null.push_back(false);
        return *this;
    }
    Params& Number(int64_t v) { return Text(std::to_string(v)); }
    Params& Bytes(const std::string& v) {
        values.push_back(v);
        binary.push_back(1);
        null.push_back(false);
        return *this;
    }
};

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// A one-dimensional array in PostgreSQL's binary form, sent as one parameter: a batch's
// values of one column, for a statement that unnests them.
class BinaryArray {
public:
    enum Type : uint32_t { kBool = 16, kBytea = 17, kInt8 = 20, kText = 25 };  // the elements' type OIDs
    explicit BinaryArray(Type type) : type_(type) {}
    void Add(const std::string& bytes) {
        Int32(static_cast<uint32_t>(bytes.size()));
        elements_ += bytes;
        ++count_;
    }
    void Add(int64_t v) {
        Int32(8);
        for (int shift = 56; shift >= 0; shift -= 8) elements_ += static_cast<char>(static_cast<uint64_t>(v) >> shift);
        ++count_;
    }
    void Add(bool v) {
        Int32(1);
        elements_ += static_cast<char>(v ? 1 : 0);
        ++count_;
    }
    void AddNull() {
        Int32(0xffffffffu);
        hasNull_ = true;
        ++count_;
    }
    size_t size() const { return count_; }
    // Dimensions 1, the null flag, the element type, the length and first index, the elements.
    std::string Bytes() const {
        BinaryArray head(type_);
        for (uint32_t v : {1u, hasNull_ ? 1u : 0u, static_cast<uint32_t>(type_), static_cast<uint32_t>(count_), 1u}) head.Int32(v);
        return head.elements_ + elements_;
    }

private:
    void Int32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) elements_ += static_cast<char>(v >> shift);
    }
    Type type_;
    std::string elements_;
    size_t count_ = 0;
    bool hasNull_ = false;
};

class Connection {
public:
    explicit Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        // PQconnectdb returns null only when memory runs out; other failures give an object that
        // carries the message.
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // The destructor does not run when a constructor throws, so the connection is freed
            // here, after its message has been copied.
            PQfinish(conn_);
            throw StoreError("cannot connect to PostgreSQL: " + Trimmed(why));
        }
        Exec("SET client_min_messages = warning");
    }
    ~Connection() { PQfinish(conn_); }

    // PQexec accepts several statements in one string, which the migrations rely on; a prepared
    // statement could hold just one.
    void Exec(const char* sql) { Check(Result(PQexec(conn_, sql), PQclear)); }

    // Runs one of the shared statements, prepared on this connection at its first use.
    Result Run(const char* sql, const Params& params, bool binaryResult = false) {
        const std::string& name = Prepared(sql);
        Values v(params);
        return Check(Result(PQexecPrepared(conn_, name.c_str(), static_cast<int>(v.values.size()), v.values.data(),
                                           v.lengths.data(), params.binary.data(), binaryResult ? 1 : 0),
                            PQclear));
    }

    // The statements one after another in one round trip (libpq's pipeline), in one
    // transaction the caller began: each one's result, or the first error thrown (the rest
    // not run).
    struct Statement {
        const char* sql;
        Params params;
    };
    std::vector<Result> Pipeline(const std::vector<Statement>& statements) {
        std::vector<const std::string*> names;
        for (const Statement& st : statements) names.push_back(&Prepared(st.sql));
        if (!PQenterPipelineMode(conn_)) throw StoreError(Trimmed(PQerrorMessage(conn_)));
        std::vector<Result> results;
        std::string error;
        for (size_t i = 0; i < statements.size() && error.empty(); ++i) {
            Values v(statements[i].params);
            if (!PQsendQueryPrepared(conn_, names[i]->c_str(), static_cast<int>(v.values.size()), v.values.data(),
                                     v.lengths.data(), statements[i].params.binary.data(), 0)) {
                error = PQerrorMessage(conn_);
            }
        }
        // The sync even after a failed send, so that what was sent is answered and read.
        if (!PQpipelineSync(conn_) && error.empty()) error = PQerrorMessage(conn_);
        // Every result up to the sync is read, so that the connection is ready again.
        bool ended = false;
        for (;;) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                // One statement's results end here; two ends in a row: nothing more is coming.
                if (ended || PQstatus(conn_) != CONNECTION_OK) break;
                ended = true;
                continue;
            }
            ended = false;
            Result result(r, PQclear);
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) break;
            if (status == PGRES_FATAL_ERROR && error.empty()) error = PQresultErrorMessage(r);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) results.push_back(std::move(result));
        }
        if (!PQexitPipelineMode(conn_)) {
            // Answers still owed: the connection is opened afresh rather than left half way.
            if (error.empty()) error = PQerrorMessage(conn_);
            PQreset(conn_);
            prepared_.clear();
        }
        if (error.empty() && results.size() != statements.size()) error = PQerrorMessage(conn_);
        if (!error.empty()) throw StoreError(Trimmed(error));
        return results;
    }

    // A connection lost between calls is opened again, with its statements forgotten.
    void Revive() {
        // This is the state libpq last noticed, with no round trip to the server. A connection
        // that dropped unnoticed fails its next statement, and is reopened at a later lease.
        if (PQstatus(conn_) == CONNECTION_OK) return;
        PQreset(conn_);
        // Prepared statements belong to the server session, so the new one knows none of the old
        // names.
        prepared_.clear();
    }

private:
    // The statement's name on this connection, prepared at its first use.
    const std::string& Prepared(const char* sql) {
        auto found = prepared_.find(sql);
        if (found == prepared_.end()) {
            std::string name = "s" + std::to_string(prepared_.size());
            Check(Result(PQprepare(conn_, name.c_str(), Numbered(sql).c_str(), 0, nullptr), PQclear));
            found = prepared_.emplace(sql, name).first;
        }
        return found->second;
    }
    // The parameters as PQexecPrepared takes them.
    struct Values {
        explicit Values(const Params& params) {
            for (size_t i = 0; i < params.values.size(); ++i) {
                values.push_back(params.null[i] ? nullptr : params.values[i].data());
                lengths.push_back(static_cast<int>(params.values[i].size()));
            }
        }
        std::vector<const char*> values;
        std::vector<int> lengths;
    };
    static std::string Trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }
    Result Check(Result r) {
        ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw StoreError(Trimmed(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_)));
        }
        return r;
    }

    PGconn* conn_;
    std::unordered_map<const char*, std::string> prepared_;
};

// Reads text results only. A NULL column comes back as an empty string, for which stoll throws.
int64_t Int(const PGresult* r, int row, int column) { return std::stoll(PQgetvalue(r, row, column)); }

// The column numbers follow the select lists of kTopAll, kTopOfPeriod and kFind, so a change of
// order there must be made here too.
RunRecord ReadRun(const PGresult* r, int row) {
    RunRecord run;
    run.id = Int(r, row, 0);
    run.name = PQgetvalue(r, row, 1);
    run.score = static_cast<uint32_t>(Int(r, row, 2));
    run.updates = static_cast<uint32_t>(Int(r, row, 3));
    run.flags = static_cast<uint32_t>(Int(r, row, 4));
    run.created = Int(r, row, 5);
    return run;
}

const char* const kMigrations[] = {
    // 1: the runs
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "INSERT INTO schema_version (version) VALUES (1);"
    "CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL,"
    " score BIGINT NOT NULL, updates BIGINT NOT NULL, flags BIGINT NOT NULL,"
    " created BIGINT NOT NULL, digest BYTEA NOT NULL UNIQUE, replay BYTEA NOT NULL);"
    "CREATE INDEX runs_created ON runs (created);",
    // 2: each name's best, so that the board reads a few rows however many runs there are
    "CREATE TABLE bests (name TEXT PRIMARY KEY, run_id BIGINT NOT NULL, score BIGINT NOT NULL);"
    "CREATE INDEX bests_score ON bests (score DESC, run_id);"
    "UPDATE schema_version SET version = 2;",  // then queries::kFillBests
    // 3: each name's best of each week and day, for the boards of this week and today
    "CREATE TABLE period_bests (period INTEGER NOT NULL, start BIGINT NOT NULL, name TEXT NOT NULL,"
    " run_id BIGINT NOT NULL, score BIGINT NOT NULL, PRIMARY KEY (period, start, name));"
    "CREATE INDEX period_bests_score ON period_bests (period, start, score DESC, run_id);"
    "UPDATE schema_version SET version = 3;",  // then queries::kFillWeekBests, kFillDayBests
    // 4: moderation: runs taken off the board (kept for restore), banned names, the audit log
    "ALTER TABLE runs ADD COLUMN removed INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_name ON runs (name, score DESC, id);"
    "CREATE TABLE bans (name TEXT PRIMARY KEY, created BIGINT NOT NULL);"
    "CREATE TABLE audit (id BIGSERIAL PRIMARY KEY, at BIGINT NOT NULL, action TEXT NOT NULL,"
    " run_id BIGINT, name TEXT NOT NULL, reason TEXT NOT NULL);"
    "UPDATE schema_version SET version = 4;",
    // 5: how many bests stand at each score and in each bucket of 1024 scores, kept by a
    // trigger on the bests, so that a run's rank sums a bounded number of rows however many
    // names there are. The counts' rows are locked in one order (the scores', then the
    // buckets', each ascending: a best only rises) so that two posts never wait on each other.
    "CREATE TABLE score_counts (score BIGINT PRIMARY KEY, n BIGINT NOT NULL);"
    "CREATE TABLE score_buckets (bucket BIGINT PRIMARY KEY, n BIGINT NOT NULL);"
    "INSERT INTO score_counts (score, n) SELECT score, COUNT(*) FROM bests GROUP BY score;"
    "INSERT INTO score_buckets (bucket, n) SELECT score / 1024, COUNT(*) FROM bests GROUP BY score / 1024;"
    "CREATE OR REPLACE FUNCTION count_bests() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP <> 'INSERT' THEN UPDATE score_counts SET n = n - 1 WHERE score = OLD.score; END IF;"
    " IF TG_OP <> 'DELETE' THEN INSERT INTO score_counts (score, n) VALUES (NEW.score, 1)"
    "  ON CONFLICT (score) DO UPDATE SET n = score_counts.n + 1; END IF;"
    " IF TG_OP <> 'INSERT' THEN UPDATE score_buckets SET n = n - 1 WHERE bucket = OLD.score / 1024; END IF;"
    " IF TG_OP <> 'DELETE' THEN INSERT INTO score_buckets (bucket, n) VALUES (NEW.score / 1024, 1)"
    "  ON CONFLICT (bucket) DO UPDATE SET n = score_buckets.n + 1; END IF;"
    " RETURN NULL; END $$;"
    "CREATE TRIGGER bests_counted AFTER INSERT OR DELETE OR UPDATE OF score ON bests"
    " FOR EACH ROW EXECUTE FUNCTION count_bests();"
    "UPDATE schema_version SET version = 5;",
    // 6: each run keyed by its game, not its file's bytes
    "UPDATE schema_version SET version = 6;",  // then each run rekeyed (queries::kRekeyRun)
    // 7: a daily run's day, for its day's board (period_bests of period 3); NULL for the others
    ("ALTER TABLE runs ADD COLUMN day BIGINT;"
     "UPDATE schema_version SET version = 7;"),  // then the daily runs stored before given theirs
    // 8: how many bests stand in each group of 32 scores, so that a rank reads at most 31
    // scores' counts instead of up to 1023, each of them anywhere in its table (counted
    // afresh: a board its tests took back a version may have the table). The same order of
    // locks: scores, groups, buckets.
    "CREATE TABLE IF NOT EXISTS score_groups (grp BIGINT PRIMARY KEY, n BIGINT NOT NULL);"
    "DELETE FROM score_groups;"
    "INSERT INTO score_groups (grp, n) SELECT score / 32, COUNT(*) FROM bests GROUP BY score / 32 ORDER BY 1;"
    "CREATE OR REPLACE FUNCTION count_bests() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP <> 'INSERT' THEN UPDATE score_counts SET n = n - 1 WHERE score = OLD.score; END IF;"
    " IF TG_OP <> 'DELETE' THEN INSERT INTO score_counts (score, n) VALUES (NEW.score, 1)"
    "  ON CONFLICT (score) DO UPDATE SET n = score_counts.n + 1; END IF;"
    " IF TG_OP <> 'INSERT' THEN UPDATE score_groups SET n = n - 1 WHERE grp = OLD.score / 32; END IF;"
    " IF TG_OP <> 'DELETE' THEN INSERT INTO score_groups (grp, n) VALUES (NEW.score / 32, 1)"
    "  ON CONFLICT (grp) DO UPDATE SET n = score_groups.n + 1; END IF;"
    " IF TG_OP <> 'INSERT' THEN UPDATE score_buckets SET n = n - 1 WHERE bucket = OLD.score / 1024; END IF;"
    " IF TG_OP <> 'DELETE' THEN INSERT INTO score_buckets (bucket, n) VALUES (NEW.score / 1024, 1)"
    "  ON CONFLICT (bucket) DO UPDATE SET n = score_buckets.n + 1; END IF;"
    " RETURN NULL; END $$;"
    "UPDATE schema_version SET version = 8;",
    // 9: the counts kept once a statement, not once a row: a batch's bests are one statement,
    // and each count row it moves is written once, with the sum of its changes. The same order
    // of locks: scores, groups, buckets, each ascending. A run's row is kept whole in its page
    // up to 8 KB rather than compressed and moved out (most replays are 1 to 4 KB).
    "CREATE OR REPLACE FUNCTION count_scores(plus BIGINT[], minus BIGINT[]) RETURNS void LANGUAGE plpgsql AS $$ BEGIN"
    " INSERT INTO score_counts (score, n) SELECT s, SUM(d) FROM (SELECT unnest(plus) AS s, 1 AS d"
    "  UNION ALL SELECT unnest(minus), -1) AS c GROUP BY s HAVING SUM(d) <> 0 ORDER BY s"
    "  ON CONFLICT (score) DO UPDATE SET n = score_counts.n + excluded.n;"
    " INSERT INTO score_groups (grp, n) SELECT s / 32, SUM(d) FROM (SELECT unnest(plus) AS s, 1 AS d"
    "  UNION ALL SELECT unnest(minus), -1) AS c GROUP BY s / 32 HAVING SUM(d) <> 0 ORDER BY 1"
    "  ON CONFLICT (grp) DO UPDATE SET n = score_groups.n + excluded.n;"
    " INSERT INTO score_buckets (bucket, n) SELECT s / 1024, SUM(d) FROM (SELECT unnest(plus) AS s, 1 AS d"
    "  UNION ALL SELECT unnest(minus), -1) AS c GROUP BY s / 1024 HAVING SUM(d) <> 0 ORDER BY 1"
    "  ON CONFLICT (bucket) DO UPDATE SET n = score_buckets.n + excluded.n;"
    " END $$;"
    "CREATE OR REPLACE FUNCTION count_best_changes() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP = 'INSERT' THEN PERFORM count_scores(ARRAY(SELECT score FROM new_rows), '{}');"
    " ELSIF TG_OP = 'DELETE' THEN PERFORM count_scores('{}', ARRAY(SELECT score FROM old_rows));"
    " ELSE PERFORM count_scores(ARRAY(SELECT score FROM new_rows), ARRAY(SELECT score FROM old_rows)); END IF;"
    " RETURN NULL; END $$;"
    "DROP TRIGGER IF EXISTS bests_counted ON bests;"
    "DROP FUNCTION IF EXISTS count_bests();"
    "DROP TRIGGER IF EXISTS bests_inserted ON bests;"  // a board its tests took back a version
    "DROP TRIGGER IF EXISTS bests_updated ON bests;"
    "DROP TRIGGER IF EXISTS bests_deleted ON bests;"
    "CREATE TRIGGER bests_inserted AFTER INSERT ON bests REFERENCING NEW TABLE AS new_rows"
    " FOR EACH STATEMENT EXECUTE FUNCTION count_best_changes();"
    "CREATE TRIGGER bests_updated AFTER UPDATE ON bests REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows"
    " FOR EACH STATEMENT EXECUTE FUNCTION count_best_changes();"
    "CREATE TRIGGER bests_deleted AFTER DELETE ON bests REFERENCING OLD TABLE AS old_rows"
    " FOR EACH STATEMENT EXECUTE FUNCTION count_best_changes();"
    "ALTER TABLE runs SET (toast_tuple_target = 8160);"
    "UPDATE schema_version SET version = 9;",
};
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kSchemaVersion, "one step a version");

// A batch's statements, each over its runs' columns unnested (PostgreSQL's alone: the other
// store writes a run at a time). The runs in the batch's order; those whose game is stored
// already are left out, as are those refused for a name banned (refuse: NewRun::refuseBanned).
// Each one written is returned with its game's key, and each one refused with its key and
// true, both read in one snapshot.
constexpr const char* kInsertRuns =
    "WITH u AS (SELECT * FROM unnest($1::text[], $2::bigint[], $3::bigint[], $4::bigint[], $5::bigint[],"
    " $6::bytea[], $7::bytea[], $8::bigint[], $9::boolean[]) AS u(name, score, updates, flags, created, digest,"
    " replay, day, refuse)), b AS (SELECT u.digest, u.refuse AND EXISTS (SELECT 1 FROM bans WHERE bans.name = u.name)"
    " AS banned, u.name, u.score, u.updates, u.flags, u.created, u.replay, u.day FROM u),"
    " stored AS (INSERT INTO runs (name, score, updates, flags, created, digest, replay, day)"
    " SELECT name, score, updates, flags, created, digest, replay, day FROM b WHERE NOT banned"
    " ON CONFLICT (digest) DO NOTHING RETURNING id, digest)"
    " SELECT id, digest, false FROM stored UNION ALL SELECT 0, digest, true FROM b WHERE banned";
// As queries::kUpsertBest for each (name, run id, score), with a name's best of the batch alone
// (the highest, the earliest of equal ones): a statement may change a row once.
constexpr const char* kUpsertBests =
    "INSERT INTO bests (name, run_id, score) SELECT DISTINCT ON (u.name) u.name, u.id, u.score"
    " FROM unnest($1::text[], $2::bigint[], $3::bigint[]) AS u(name, id, score)"
    " WHERE NOT EXISTS (SELECT 1 FROM bans WHERE bans.name = u.name) ORDER BY u.name, u.score DESC, u.id"
    " ON CONFLICT (name) DO UPDATE SET run_id = excluded.run_id, score = excluded.score WHERE excluded.score > bests.score";
// As queries::kUpsertPeriodBest for each (period, start, name, run id, score).
constexpr const char* kUpsertPeriodBests =
    "INSERT INTO period_bests (period, start, name, run_id, score)"
    " SELECT DISTINCT ON (u.period, u.start, u.name) u.period, u.start, u.name, u.id, u.score"
    " FROM unnest($1::bigint[], $2::bigint[], $3::text[], $4::bigint[], $5::bigint[]) AS u(period, start, name, id, score)"
    " WHERE NOT EXISTS (SELECT 1 FROM bans WHERE bans.name = u.name)"
    " ORDER BY u.period, u.start, u.name, u.score DESC, u.id"
    " ON CONFLICT (period, start, name) DO UPDATE SET run_id = excluded.run_id, score = excluded.score"
    " WHERE excluded.score > period_bests.score";
// Each stored run's count of bests ahead of it (score, id, name, its day's first second or
// NULL), in the order given: a daily run's on its day's board, any other's on all time.
constexpr const char* kBatchAhead =
    "SELECT CASE WHEN q.start IS NULL THEN " KD_BESTS_AHEAD_OF_Q " ELSE " KD_DAY_AHEAD_OF_Q " END"
    " FROM (SELECT u.score / 1024 AS bucket, u.score, (u.score / 1024 + 1) * 1024 AS next, u.id, u.name, u.start, u.i"
    " FROM unnest($1::bigint[], $2::bigint[], $3::text[], $4::bigint[]) WITH ORDINALITY AS u(score, id, name, start, i)) AS q"
    " ORDER BY q.i";
static_assert(queries::kScoreBucket == 1024, "the buckets of kBatchAhead");

// Any number, the same for every server of this board: only one of them upgrades at a time.
constexpr const char* kUpgradeLock = "SELECT pg_advisory_xact_lock(4711019)";
// The batches', shared among them: each locks its rows table after table, each table's in one
// order (the runs by their games' keys, the bests and period bests by name, the counts by
// score), so two batches never wait on each other in a circle. A transaction of any other
// kind (moderation, the tests' own) keeps no such order, so it holds the lock alone.
constexpr const char* kBatchLock = "SELECT pg_advisory_xact_lock_shared(4711020)";
constexpr const char* kAloneLock = "SELECT pg_advisory_xact_lock(4711020)";
// Commits that overlap: while one waits for its sync, the next batch is written. At most a
// quarter of the connections, so that the board's reads always find one.
constexpr int kWriters = 4;

class PostgresStore : public Store {
public:
    PostgresStore(const std::string& url, int connections)
        : pool_([url] { return std::make_unique<Connection>(url); }, connections),
          writer_([this](std::vector<StoreWriter::Pending>& batch) { CommitBatch(batch); },
                  std::clamp(connections / 4, 1, kWriters)) {
        auto c = pool_.Take();
        Upgrade(*c);
    }

    // Group commit on the store's writer threads (server/store_writer.h), as SQLite's on its one.
    Inserted Insert(const NewRun& run) override { return InsertAndWait(*this, run); }
    void InsertLater(NewRun run, InsertDone done) override { writer_.Add(std::move(run), std::move(done)); }

    bool Known(const std::string& digest) override {
        return PQntuples(Query(queries::kKnown, Params().Bytes(digest)).get()) > 0;
    }

    Standing BannedAndKnown(const std::string& name, const std::string& digest) override {
        Result r = Query(queries::kBannedAndKnown, Params().Text(name).Bytes(digest));
        return {PQgetvalue(r.get(), 0, 0)[0] == 't', PQgetvalue(r.get(), 0, 1)[0] == 't'};
    }

    // The time now only picks which week or day to show; the board of all time ignores it.
    std::vector<RunRecord> Top(int limit, Period period, int64_t now) override {
        Result r = period == Period::All
                       ? Query(queries::kTopAll, Params().Number(limit))
                       : Query(queries::kTopOfPeriod, Params()
                                                          .Number(static_cast<int>(period))
                                                          .Number(PeriodStart(period, now))
                                                          .Number(limit));
        std::vector<RunRecord> runs;
        for (int i = 0; i < PQntuples(r.get()); ++i) runs.push_back(ReadRun(r.get(), i));
        return runs;
    }

    std::optional<RunRecord> Find(int64_t id) override {
        Result r = Query(queries::kFind, Params().Number(id));
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return ReadRun(r.get(), 0);
    }

    std::optional<std::string> Replay(int64_t id) override {
        // Asks for a binary result, so the bytes arrive as stored and not in PostgreSQL's text
        // escape. Their length must come from PQgetlength, since a zero byte would end a C string
        // early.
        Result r = Query(queries::kReplay, Params().Number(id), true);
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return std::string(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
    }

    int SchemaVersion() override {
        auto c = pool_.Take();
        return VersionOf(*c);
    }

    bool Healthy() override {
        try {
            // Query revives a lost connection first, so this check can itself bring one back. Like
            // other calls, it waits while the whole pool is leased.
            Query("SELECT 1", Params());
            return true;
        } catch (const StoreError&) {
            return false;
        }
    }

    SqlRows Query(const char* sql, const std::vector<SqlValue>& params) override {
        auto c = pool_.Take();
        c->Revive();
        return Rows(*c, sql, params);
    }

    void InTransaction(const std::function<void(const SqlRun& run)>& body) override {
        auto c = pool_.Take();
        c->Revive();
        UndoneIfThrows(*c, [&] {
            c->Exec("BEGIN");
            c->Exec(kAloneLock);
            body([&c](const char* sql, const std::vector<SqlValue>& params) { return Rows(*c, sql, params); });
            c->Exec("COMMIT");
        });
    }

    void Backup(const std::string&) override {
        throw StoreError("a PostgreSQL board is copied with pg_dump -Fc and put back with pg_restore "
                         "(docs/leaderboard.md)");
    }

private:
    static SqlRows Rows(Connection& c, const char* sql, const std::vector<SqlValue>& values) {
        Params params;
        for (const SqlValue& v : values) {
            switch (v.kind) {
                case SqlValue::Number: params.Number(v.number); break;
                case SqlValue::Text: params.Text(v.string); break;
                case SqlValue::Null: params.Null(); break;
            }
        }
        Result r = c.Run(sql, params);
        SqlRows rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            std::vector<std::string> row;
            for (int j = 0; j < PQnfields(r.get()); ++j) row.emplace_back(PQgetvalue(r.get(), i, j));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The result owns its rows apart from the connection, so callers may read it after the lease
    // has ended.
    Result Query(const char* sql, const Params& params, bool binaryResult = false) {
        auto c = pool_.Take();
        c->Revive();
        return c->Run(sql, params, binaryResult);
    }

    // body, and when it throws a ROLLBACK of what it began (after a commit, only a warning that
    // nothing is under way), the error passed on.
    template <class Body>
    static void UndoneIfThrows(Connection& c, Body body) {
        try {
            body();
        } catch (...) {
            try {
                c.Exec("ROLLBACK");
            } catch (const StoreError&) {
            }
            throw;
        }
    }

    // The key as a bytea reads in text: "\\x" and two hex digits a byte.
    static std::string ByteaText(const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string text = "\\x";
        for (unsigned char b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }

    // One transaction for the batch in two round trips, whatever its size: its start, the
    // lock and the runs in one statement; then their weeks' and days' bests, their bests, the
    // commit and their ranks, one statement each. The bests last, since the counts they move
    // are the rows every batch writes: held from there to the sync alone. The ranks are read
    // once it is committed, so that runs committed together count each other; should that
    // read fail, the runs are stored all the same and their posts are told the database
    // failed (a post again is then a 409).
    void CommitBatch(std::vector<StoreWriter::Pending>& batch) {
        // The runs in their games' keys' order, so that two batches with the same games wait
        // on each other one way only.
        std::vector<StoreWriter::Pending*> byKey;
        for (StoreWriter::Pending& p : batch) byKey.push_back(&p);
        std::stable_sort(byKey.begin(), byKey.end(),
                         [](const StoreWriter::Pending* a, const StoreWriter::Pending* b) { return a->run.digest < b->run.digest; });
        BinaryArray names(BinaryArray::kText), scores(BinaryArray::kInt8), updates(BinaryArray::kInt8),
            flags(BinaryArray::kInt8), created(BinaryArray::kInt8), digests(BinaryArray::kBytea),
            replays(BinaryArray::kBytea), days(BinaryArray::kInt8), refuse(BinaryArray::kBool);
        for (const StoreWriter::Pending* p : byKey) {
            names.Add(p->run.name);
            scores.Add(int64_t{p->run.score});
            updates.Add(int64_t{p->run.updates});
            flags.Add(int64_t{p->run.flags});
            created.Add(p->run.created);
            digests.Add(p->run.digest);
            replays.Add(p->run.replay);
            if (p->run.day >= 0) {
                days.Add(p->run.day);
            } else {
                days.AddNull();
            }
            refuse.Add(p->run.refuseBanned);
        }
        Params runs;
        for (const BinaryArray* a : {&names, &scores, &updates, &flags, &created, &digests, &replays, &days, &refuse}) {
            runs.Bytes(a->Bytes());
        }

        auto c = pool_.Take();
        c->Revive();
        UndoneIfThrows(*c, [&] {
            std::vector<Result> written = c->Pipeline({{"BEGIN", Params()}, {kBatchLock, Params()}, {kInsertRuns, runs}});
            // Each id to the first of the batch with its game: a second copy is stored already.
            std::unordered_map<std::string, StoreWriter::Pending*> firstOfKey;
            for (auto it = byKey.rbegin(); it != byKey.rend(); ++it) firstOfKey[ByteaText((*it)->run.digest)] = *it;
            const PGresult* ids = written[2].get();
            for (int row = 0; row < PQntuples(ids); ++row) {
                auto found = firstOfKey.find(PQgetvalue(ids, row, 1));
                if (found == firstOfKey.end()) continue;
                found->second->result.id = Int(ids, row, 0);
                found->second->result.banned = PQgetvalue(ids, row, 2)[0] == 't';
            }

            // A stored run's bests: its day's board alone for a daily run, else all time, its
            // week and its day.
            BinaryArray bestNames(BinaryArray::kText), bestIds(BinaryArray::kInt8), bestScores(BinaryArray::kInt8);
            BinaryArray periods(BinaryArray::kInt8), starts(BinaryArray::kInt8), periodNames(BinaryArray::kText),
                periodIds(BinaryArray::kInt8), periodScores(BinaryArray::kInt8);
            BinaryArray rankScores(BinaryArray::kInt8), rankIds(BinaryArray::kInt8), rankNames(BinaryArray::kText),
                rankDays(BinaryArray::kInt8);
            std::vector<StoreWriter::Pending*> stored;
            auto periodBest = [&](const NewRun& run, int64_t id, Period period, int64_t start) {
                periods.Add(int64_t{static_cast<int>(period)});
                starts.Add(start);
                periodNames.Add(run.name);
                periodIds.Add(id);
                periodScores.Add(int64_t{run.score});
            };
            for (StoreWriter::Pending& p : batch) {
                const int64_t id = p.result.id;
                if (!id) continue;
                stored.push_back(&p);
                rankScores.Add(int64_t{p.run.score});
                rankIds.Add(id);
                rankNames.Add(p.run.name);
                if (p.run.day >= 0) {
                    periodBest(p.run, id, Period::Daily, p.run.day * kDaySeconds);
                    rankDays.Add(p.run.day * kDaySeconds);
                    continue;
                }
                rankDays.AddNull();
                bestNames.Add(p.run.name);
                bestIds.Add(id);
                bestScores.Add(int64_t{p.run.score});
                for (Period period : {Period::Week, Period::Day}) periodBest(p.run, id, period, PeriodStart(period, p.run.created));
            }
            std::vector<Connection::Statement> then;
            if (periods.size()) {
                then.push_back({kUpsertPeriodBests, Params()
                                                        .Bytes(periods.Bytes())
                                                        .Bytes(starts.Bytes())
                                                        .Bytes(periodNames.Bytes())
                                                        .Bytes(periodIds.Bytes())
                                                        .Bytes(periodScores.Bytes())});
            }
            if (bestNames.size()) {
                then.push_back({kUpsertBests, Params().Bytes(bestNames.Bytes()).Bytes(bestIds.Bytes()).Bytes(bestScores.Bytes())});
            }
            then.push_back({"COMMIT", Params()});
            if (stored.size()) {
                then.push_back({kBatchAhead, Params()
                                                 .Bytes(rankScores.Bytes())
                                                 .Bytes(rankIds.Bytes())
                                                 .Bytes(rankNames.Bytes())
                                                 .Bytes(rankDays.Bytes())});
            }
            std::vector<Result> done = c->Pipeline(then);
            if (stored.empty()) return;
            const PGresult* ahead = done.back().get();
            if (PQntuples(ahead) != static_cast<int>(stored.size())) throw StoreError("a batch's ranks went astray");
            for (size_t i = 0; i < stored.size(); ++i) stored[i]->result.rank = Int(ahead, static_cast<int>(i), 0) + 1;
        });
    }
    static int VersionOf(Connection& c) {
        Result r = c.Run("SELECT to_regclass('schema_version') IS NOT NULL", Params());
        if (PQgetvalue(r.get(), 0, 0)[0] != 't') return 0;
        r = c.Run("SELECT version FROM schema_version", Params());
        return PQntuples(r.get()) ? static_cast<int>(Int(r.get(), 0, 0)) : 0;
    }

    void Upgrade(Connection& c) {
        UndoneIfThrows(c, [&] {
            c.Exec("BEGIN");
            c.Exec(kUpgradeLock);
            const int version = VersionOf(c);
            const bool upgraded = version < kSchemaVersion;
            UpgradeSchema(
                version, kMigrations, [&c](const char* sql) { c.Exec(sql); },
                [&c](const char* sql, const std::vector<SqlValue>& params) { return Rows(c, sql, params); },
                [&c] {
                    Result r = c.Run(queries::kRunIds, Params());
                    std::vector<int64_t> ids;
                    for (int row = 0; row < PQntuples(r.get()); ++row) ids.push_back(Int(r.get(), row, 0));
                    return ids;
                },
                [&c](int64_t id) {
                    Result r = c.Run(queries::kReplayOfAnyRun, Params().Number(id), true);
                    if (PQntuples(r.get()) == 0) return std::string();
                    return std::string(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
                },
                [&c](int64_t id, const std::string& key) {
                    c.Run(queries::kRekeyRun, Params().Bytes(key).Number(id).Bytes(key));
                });
            // The tables an upgrade filled are planned from what they hold now, not from
            // what autovacuum saw before. Not a new board's: empty tables analyzed have every
            // statement planned as a scan of all the rows, to the first autovacuum, while
            // the board fills (a post took five times as long).
            if (upgraded && version > 0) c.Exec("ANALYZE");
            c.Exec("COMMIT");
        });
    }

    Pool<Connection> pool_;
    StoreWriter writer_;  // last: it goes first
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections) {
    return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace server
