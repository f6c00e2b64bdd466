#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/board_store.h"

// What an operator does to a board (kippeldash-server admin): runs taken off and put back,
// names banned. Each change is one transaction that makes the touched name's bests again
// from its runs that stand and writes a row of the audit log.
namespace server {

struct ListedRun {
    RunRecord run;
    bool removed = false, banned = false;
};

struct AuditRow {
    int64_t id = 0, at = 0;
    std::string action;  // remove, restore, ban, unban
    int64_t runId = 0;   // 0 for a name's row
    std::string name, reason;
};

enum class Listing { Recent, ByName, Flagged };  // flagged: removed, or of a banned name

// A change that does not apply (no such run, removed already, banned already...): one line.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<ListedRun> ListRuns(Store& store, Listing listing, const std::string& name, int limit);
void RemoveRun(Store& store, int64_t id, const std::string& reason, int64_t now);
void RestoreRun(Store& store, int64_t id, const std::string& reason, int64_t now);
void BanName(Store& store, const std::string& name, const std::string& reason, int64_t now);
void UnbanName(Store& store, const std::string& name, const std::string& reason, int64_t now);
std::vector<AuditRow> AuditLog(Store& store, int limit);
bool IsBanned(Store& store, const std::string& name);
// Inside a change's transaction: the name's bests of every board (all time, each week and day,
// each daily run's day) made again from its runs that stand.
void RebuildBests(const SqlRun& run, const std::string& name);

}  // namespace server
