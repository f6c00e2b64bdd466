/*
 * Holds what the SQLite and PostgreSQL stores have in common: choosing one from its URL, upgrading
 * an older schema and finding where a period starts. The upgrade reaches the database only through
 * the callbacks it is given, so the same sequence of steps serves both.
 */
#include "server/board_store.h"

#include <set>

#include "replay/format.h"
#include "server/digest.h"
#include "server/moderation.h"
#include "server/periods.h"
#include "server/postgres_store.h"
#include "server/queries.h"
#include "server/sqlite_store.h"

namespace server {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::unique_ptr<Store> OpenStore(const std::string& url, int connections) {
    // The seven characters of the prefix are cut off, so "sqlite:leaderboard.db" opens
    // "leaderboard.db"; a PostgreSQL URL is passed on whole.
    if (StartsWith(url, "sqlite:")) return OpenSqliteStore(url.substr(7), connections);
    if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://")) {
        return OpenPostgresStore(url, connections);
    }
    throw StoreError("unknown kind of database (sqlite:PATH or postgresql://...)");
}

void UpgradeSchema(int version, const char* const steps[], const std::function<void(const char*)>& exec,
                   const SqlRun& run, const std::function<std::vector<int64_t>()>& runIds,
                   const std::function<std::string(int64_t id)>& replayOf,
                   const std::function<void(int64_t id, const std::string& key)>& rekey) {
    if (version > kSchemaVersion) {
        throw StoreError("the database is of schema version " + std::to_string(version) + ", newer than this server's " +
                         std::to_string(kSchemaVersion));
    }
    // A database of version 5 runs steps[5] to steps[8]. Each step's statements come before its
    // filling, which needs the tables they make.
    for (int v = version; v < kSchemaVersion; ++v) {
        exec(steps[v]);
        if (v + 1 == 2) exec(queries::kFillBests);  // the runs stored before bests
        if (v + 1 == 3) {
            exec(queries::kFillWeekBests);
            exec(queries::kFillDayBests);
        }
        if (v + 1 == 6) {
            // The earliest copy of a game takes the game's key.
            for (const int64_t id : runIds()) rekey(id, GameKey(replayOf(id)));
        }
        if (v + 1 == 7) {
            // Daily runs stored on the ordinary boards before the daily ones were kept: each
            // to its day's board, and its name's bests made again without it.
            std::set<std::string> names;
            for (const auto& row : run(queries::kDailyRunIds, {})) {
                const int64_t id = std::stoll(row[0]);
                replay::Replay stored;
                std::string why;
                if (!replay::Decode(replayOf(id), &stored, &why)) continue;  // stored verified: never so
                run(queries::kSetRunDay, {int64_t{stored.day}, id});
                names.insert(row[1]);
            }
            // Done after the loop, when every decoded daily run has its day; the set makes each
            // name's bests once, however many daily runs it had.
            for (const std::string& name : names) RebuildBests(run, name);
        }
    }
}

int64_t PeriodStart(Period period, int64_t now) {
    // Taking off the remainder leaves the start: with days of 86400 seconds, 200000 has 27200 over
    // and gives 172800. 1970 began on a Thursday, so the week's remainder is shifted to count from
    // Monday.
    switch (period) {
        case Period::Day:
        case Period::Daily: return now - now % kDaySeconds;
        case Period::Week: return now - (now + kWeekShift) % kWeekSeconds;
        case Period::All: break;
    }
    return 0;
}

}  // namespace server
