#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/queries.h"

// Where runs are kept: SQLite on one machine, PostgreSQL for several servers. Both keep the
// same tables, written with bound parameters only, and both are safe to call from any thread.
namespace server {

// The schema this server writes; an older database is brought up to it at start.
constexpr int kSchemaVersion = 9;

struct RunRecord {
    int64_t id = 0;
    std::string name;
    uint32_t score = 0, updates = 0, flags = 0;
    int64_t created = 0;  // seconds since 1970
};

struct NewRun {
    std::string name;
    uint32_t score = 0, updates = 0, flags = 0;
    int64_t created = 0;
    std::string digest;  // GameKey of the replay: one run per game
    std::string replay;
    int64_t day = -1;    // a daily run's UTC day (days since 1970): on that day's board alone; -1 for any other
    // Not stored if its name is banned as its commit begins (a post's). Otherwise a banned
    // name's run is stored on no board, for its name to be unbanned.
    bool refuseBanned = false;
};

struct Inserted {
    int64_t id = 0;    // 0: this game was stored already, or its name is banned (refuseBanned)
    int64_t rank = 0;  // the run's place on the all-time board (a daily run's: its day's), counting each name once
    bool banned = false;  // refused for its name
};

// What became of a run handed over to be stored: its result, or the error that undid the
// commit it was in.
using InsertDone = std::function<void(const Inserted& stored, std::exception_ptr error)>;

// All time; this week (from Monday 00:00 UTC); today (from 00:00 UTC): the ordinary runs. Daily:
// the daily runs of the UTC day that holds the time asked for, a board of its own.
enum class Period { All = 0, Week = 1, Day = 2, Daily = 3 };

// A database that cannot be reached or refuses a statement.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One statement's parameters and rows as the moderation tools use them: numbers and text
// bound in order, every column read back as text ("" for NULL).
struct SqlValue {
    enum Kind { Number, Text, Null } kind = Null;
    int64_t number = 0;
    std::string string;
    SqlValue() = default;  // NULL
    SqlValue(int64_t n) : kind(Number), number(n) {}  // NOLINT: a parameter list reads as the statement
    SqlValue(std::string s) : kind(Text), string(std::move(s)) {}  // NOLINT
};
using SqlRows = std::vector<std::vector<std::string>>;
using SqlRun = std::function<SqlRows(const char* sql, const std::vector<SqlValue>& params)>;

class Store {
public:
    virtual ~Store() = default;
    // Durable on return: committed and synced.
    virtual Inserted Insert(const NewRun& run) = 0;
    // The same, answered later: done is called once the commit that holds the run is durable
    // (or has failed), on a writer thread of the store's. Here, at once on the caller's.
    virtual void InsertLater(NewRun run, InsertDone done) {
        Inserted stored;
        try {
            stored = Insert(run);
        } catch (...) {
            return done(Inserted{}, std::current_exception());
        }
        done(stored, nullptr);
    }
    virtual bool Known(const std::string& digest) = 0;
    // Whether the name is banned and whether the game is stored, asked at once.
    struct Standing {
        bool banned = false, known = false;
    };
    virtual Standing BannedAndKnown(const std::string& name, const std::string& digest) {
        return {!Query(queries::kIsBanned, {name}).empty(), Known(digest)};
    }
    // One best run per name, the best first (an earlier run ahead of a later equal one).
    virtual std::vector<RunRecord> Top(int limit, Period period, int64_t now) = 0;
    virtual std::optional<RunRecord> Find(int64_t id) = 0;
    virtual std::optional<std::string> Replay(int64_t id) = 0;
    virtual int SchemaVersion() = 0;
    virtual bool Healthy() = 0;

    // One of the shared statements (queries.h) outside a transaction.
    virtual SqlRows Query(const char* sql, const std::vector<SqlValue>& params) = 0;
    // Statements that stand or fall together: committed when body returns, undone when it
    // throws (and the error passed on).
    virtual void InTransaction(const std::function<void(const SqlRun& run)>& body) = 0;
    // A consistent copy of the board in a new file, made while it serves (SQLite's online
    // backup); StoreError where the database has its own tools (PostgreSQL: pg_dump).
    virtual void Backup(const std::string& file) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); throws StoreError with the
// cause when the database cannot be opened, or is newer than this server.
std::unique_ptr<Store> OpenStore(const std::string& url, int connections);

// Brings a database of the given version up to kSchemaVersion, one step after another
// (steps[v] makes version v + 1 from v), filling the new tables from the runs stored before.
// Throws for a database newer than this server. The caller holds the transaction; run is a
// statement with parameters in it. rekey sets
// a run's digest to the given key unless another run holds that key already (version 6 keys
// each run by its game; a second copy of a game stored before then keeps its old key, and the
// game is known once through the first).
// Version 7 gives each daily run stored before it its day and moves it from the ordinary
// boards to its day's.
void UpgradeSchema(int version, const char* const steps[], const std::function<void(const char*)>& exec,
                   const SqlRun& run, const std::function<std::vector<int64_t>()>& runIds,
                   const std::function<std::string(int64_t id)>& replayOf,
                   const std::function<void(int64_t id, const std::string& key)>& rekey);

// The start of the week or day that holds a time (0 for all time), by the rule of
// server/periods.h.
int64_t PeriodStart(Period period, int64_t now);

}  // namespace server
