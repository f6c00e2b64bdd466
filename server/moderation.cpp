/*
 * Carries out an operator's changes to the board and reads back its runs and audit rows. A change
 * checks the present state, flips it, makes the name's bests again and adds an audit row, all
 * through the one transaction's SqlRun. The order matters: the bests are refilled from the state
 * just written. A change that does not apply throws Refused before anything is written.
 */
#include "server/moderation.h"

#include "server/queries.h"

namespace server {

namespace {

// An empty field counts as 0, where std::stoll would throw; text that does not start with a number
// still throws.
int64_t Number(const std::string& text) { return text.empty() ? 0 : std::stoll(text); }

void Audit(const SqlRun& run, int64_t now, const char* action, int64_t runId, const std::string& name,
           const std::string& reason) {
    // A run id of 0 means the row is about a name, and an empty SqlValue is stored instead of the
    // number.
    run(queries::kAudit, {now, std::string(action), runId ? SqlValue(runId) : SqlValue(), name, reason});
}

void SetRemoved(Store& store, int64_t id, bool removed, const std::string& reason, int64_t now) {
    store.InTransaction([&](const SqlRun& run) {
        SqlRows rows = run(queries::kRunState, {id});
        if (rows.empty()) throw Refused("no run " + std::to_string(id));
        // The flag is read inside the transaction that sets it. A run already in the wanted state
        // is refused, so repeating a command adds no second audit row.
        if ((Number(rows[0][1]) != 0) == removed) {
            throw Refused("run " + std::to_string(id) + (removed ? " is removed already" : " is not removed"));
        }
        run(queries::kSetRemoved, {int64_t(removed ? 1 : 0), id});
        // The run's row gives the name, since the caller knows only the id.
        RebuildBests(run, rows[0][0]);
        Audit(run, now, removed ? "remove" : "restore", id, rows[0][0], reason);
    });
}

void SetBanned(Store& store, const std::string& name, bool banned, const std::string& reason, int64_t now) {
    store.InTransaction([&](const SqlRun& run) {
        // An empty result means not banned. Banning needs it empty (true == true) and unbanning
        // needs a row (false == false); the two other pairings are refused.
        if (run(queries::kIsBanned, {name}).empty() == banned) {
            if (banned) {
                run(queries::kBan, {name, now});
            } else {
                run(queries::kUnban, {name});
            }
        } else {
            throw Refused(name + (banned ? " is banned already" : " is not banned"));
        }
        RebuildBests(run, name);
        Audit(run, now, banned ? "ban" : "unban", 0, name, reason);
    });
}

}  // namespace

void RebuildBests(const SqlRun& run, const std::string& name) {
    // Both drops come before the refills, so a best whose run no longer stands cannot linger.
    run(queries::kDropBests, {name});
    run(queries::kDropPeriodBests, {name});
    for (const char* refill :
         {queries::kRefillBest, queries::kRefillWeekBests, queries::kRefillDayBests, queries::kRefillDailyBests}) {
        run(refill, {name, name});
    }
}

std::vector<ListedRun> ListRuns(Store& store, Listing listing, const std::string& name, int limit) {
    // The name matters to ByName alone. The three queries feed the same loop, so they must return
    // the same eight columns in the same order.
    SqlRows rows = listing == Listing::Recent   ? store.Query(queries::kListRecent, {int64_t(limit)})
                   : listing == Listing::ByName ? store.Query(queries::kListByName, {name, int64_t(limit)})
                                                : store.Query(queries::kListFlagged, {int64_t(limit)});
    std::vector<ListedRun> runs;
    for (const auto& row : rows) {
        ListedRun r;
        r.run.id = Number(row[0]);
        r.run.name = row[1];
        r.run.score = static_cast<uint32_t>(Number(row[2]));
        r.run.updates = static_cast<uint32_t>(Number(row[3]));
        r.run.flags = static_cast<uint32_t>(Number(row[4]));
        r.run.created = Number(row[5]);
        r.removed = Number(row[6]) != 0;
        r.banned = Number(row[7]) != 0;
        runs.push_back(r);
    }
    return runs;
}

void RemoveRun(Store& store, int64_t id, const std::string& reason, int64_t now) {
    SetRemoved(store, id, true, reason, now);
}

void RestoreRun(Store& store, int64_t id, const std::string& reason, int64_t now) {
    SetRemoved(store, id, false, reason, now);
}

void BanName(Store& store, const std::string& name, const std::string& reason, int64_t now) {
    SetBanned(store, name, true, reason, now);
}

void UnbanName(Store& store, const std::string& name, const std::string& reason, int64_t now) {
    SetBanned(store, name, false, reason, now);
}

std::vector<AuditRow> AuditLog(Store& store, int limit) {
    std::vector<AuditRow> log;
    for (const auto& row : store.Query(queries::kAuditLog, {int64_t(limit)})) {
        // Filled by position: the query's columns must follow AuditRow's field order, or two of
        // the same type, such as name and reason, would swap unnoticed.
        log.push_back({Number(row[0]), Number(row[1]), row[2], Number(row[3]), row[4], row[5]});
    }
    return log;
}

bool IsBanned(Store& store, const std::string& name) { return !store.Query(queries::kIsBanned, {name}).empty(); }

}  // namespace server
