#include "server/board_store.h"

#include "server/postgres_store.h"
#include "server/queries.h"
#include "server/sqlite_store.h"

namespace server {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Fills period_bests for one kind of period from the runs of a database made before it.
std::string FillPeriodBests(Period period) {
    return "INSERT INTO period_bests (period, start, name, run_id, score) SELECT " +
           std::to_string(static_cast<int>(period)) +
           ", start, name, id, score FROM ("
           "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY name, start ORDER BY score DESC, id) AS place "
           "FROM (SELECT name, id, score, " +
           PeriodStartSql(period, "created") + " AS start FROM runs) AS dated) AS ranked WHERE place = 1";
}

}  // namespace

std::unique_ptr<Store> OpenStore(const std::string& url, int connections) {
    if (StartsWith(url, "sqlite:")) return OpenSqliteStore(url.substr(7), connections);
    if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://")) {
        return OpenPostgresStore(url, connections);
    }
    throw StoreError("unknown kind of database (sqlite:PATH or postgresql://...)");
}

void UpgradeSchema(int version, const char* const steps[], const std::function<void(const char*)>& exec) {
    if (version > kSchemaVersion) {
        throw StoreError("the database is of schema version " + std::to_string(version) + ", newer than this server's " +
                         std::to_string(kSchemaVersion));
    }
    for (int v = version; v < kSchemaVersion; ++v) {
        exec(steps[v]);
        if (v + 1 == 2) exec(queries::kFillBests);  // the runs stored before bests
        if (v + 1 == 3) {
            for (const Period period : {Period::Week, Period::Day}) exec(FillPeriodBests(period).c_str());
        }
    }
}

int64_t PeriodStart(Period period, int64_t now) {
    switch (period) {
        case Period::Day: return now - now % kDaySeconds;
        case Period::Week: return now - (now + kWeekShift) % kWeekSeconds;
        case Period::All: break;
    }
    return 0;
}

std::string PeriodStartSql(Period period, const std::string& column) {
    switch (period) {
        case Period::Day: return column + " - " + column + " % " + std::to_string(kDaySeconds);
        case Period::Week:
            return column + " - (" + column + " + " + std::to_string(kWeekShift) + ") % " + std::to_string(kWeekSeconds);
        case Period::All: break;
    }
    return "0";
}

}  // namespace server
