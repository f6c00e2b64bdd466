#pragma once

// The statements both databases run, with "?" for each bound parameter (PostgreSQL's
// connection numbers them). Only the table definitions differ, in each store's migrations.

#include <cstdint>

#include "server/periods.h"

namespace server::queries {

constexpr const char* kKnown = "SELECT 1 FROM runs WHERE digest = ?";
// A post's two questions before its re-play, in one statement (name, digest): is the name
// banned, is the game stored.
constexpr const char* kBannedAndKnown =
    "SELECT EXISTS (SELECT 1 FROM bans WHERE name = ?), EXISTS (SELECT 1 FROM runs WHERE digest = ?)";
// A daily run's day (days since 1970) is its last column; NULL for every other run.
constexpr const char* kInsertRun =
    "INSERT INTO runs (name, score, updates, flags, created, digest, replay, day) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (digest) DO NOTHING RETURNING id";
// A name's best run changes only for a higher score: the earlier of two equal runs stays. A
// name banned while its post was being checked gets no best (name, run id, score, name).
constexpr const char* kUpsertBest =
    "INSERT INTO bests (name, run_id, score) SELECT CAST(? AS TEXT), CAST(? AS BIGINT), CAST(? AS BIGINT) "
    "WHERE NOT EXISTS (SELECT 1 FROM bans WHERE bans.name = ?) ON CONFLICT (name) DO UPDATE "
    "SET run_id = excluded.run_id, score = excluded.score WHERE excluded.score > bests.score";
// The bests ahead of a run, less the run's own name's if it is one of them: the counts of the
// buckets above the run's, of the groups of 32 scores above its group in its bucket, of the
// scores above it in its group, and of the runs before it at its score. Written over a row q
// (bucket, score, next: the next bucket's first score, id, name), so that one run's rank
// (kAhead) and a whole batch's (PostgreSQL's, over its runs unnested) are the same sum.
// However many names, at most the buckets in use, 31 groups and 31 scores are read: the rows of
// one table are wherever their inserts put them (PostgreSQL keeps no table in its key's order),
// so each row read may be a page. The LIMITs cut nothing (no more rows are there); they tell
// PostgreSQL's planner so, and its one plan made for any values then costs less than one made
// for each post, which it would otherwise make again for every post (0.1 ms).
constexpr int64_t kScoreBucket = 1024;  // as in the counts' triggers, and 32 scores a group
#define KD_BESTS_AHEAD_OF_Q                                                                          \
    "(SELECT COALESCE(SUM(n), 0) FROM score_buckets WHERE bucket > q.bucket)"                        \
    " + (SELECT COALESCE(SUM(n), 0) FROM"                                                            \
    "    (SELECT n FROM score_groups WHERE grp > q.score / 32 AND grp < q.next / 32 LIMIT 31) AS g)" \
    " + (SELECT COALESCE(SUM(n), 0) FROM"                                                            \
    "    (SELECT n FROM score_counts WHERE score > q.score AND score < q.score / 32 * 32 + 32 LIMIT 31) AS c)" \
    " + (SELECT COUNT(*) FROM bests WHERE score = q.score AND run_id < q.id)"                        \
    " - (SELECT COUNT(*) FROM bests WHERE name = q.name AND (score > q.score OR (score = q.score AND run_id < q.id)))"
// One run's (bucket, score, next, id, name).
constexpr const char* kAhead =
    "WITH q AS (SELECT CAST(? AS BIGINT) AS bucket, CAST(? AS BIGINT) AS score, CAST(? AS BIGINT) AS next,"
    " CAST(? AS BIGINT) AS id, CAST(? AS TEXT) AS name) SELECT " KD_BESTS_AHEAD_OF_Q " FROM q";
constexpr const char* kTopAll =
    "SELECT r.id, r.name, r.score, r.updates, r.flags, r.created FROM bests b JOIN runs r ON r.id = b.run_id "
    "ORDER BY b.score DESC, b.run_id LIMIT ?";
// A name's best of one week or day (period, start, name, run id, score, name).
constexpr const char* kUpsertPeriodBest =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT CAST(? AS INTEGER), CAST(? AS BIGINT), "
    "CAST(? AS TEXT), CAST(? AS BIGINT), CAST(? AS BIGINT) WHERE NOT EXISTS (SELECT 1 FROM bans WHERE bans.name = ?) "
    "ON CONFLICT (period, start, name) DO UPDATE SET run_id = excluded.run_id, score = excluded.score "
    "WHERE excluded.score > period_bests.score";
// The board of one week or day (period, start, limit).
constexpr const char* kTopOfPeriod =
    "SELECT r.id, r.name, r.score, r.updates, r.flags, r.created FROM period_bests b JOIN runs r ON r.id = b.run_id "
    "WHERE b.period = ? AND b.start = ? ORDER BY b.score DESC, b.run_id LIMIT ?";
// The daily boards are period_bests of period 3, each day's from its first second (day * 86400),
// so that one table, one index and kTopOfPeriod serve them. A daily run's place on its day's
// board: the other names' bests of that day ahead of it, over a row q (start, name, score, id).
#define KD_DAY_AHEAD_OF_Q                                                                  \
    "(SELECT COUNT(*) FROM period_bests p WHERE p.period = 3 AND p.start = q.start AND p.name <> q.name" \
    " AND (p.score > q.score OR (p.score = q.score AND p.run_id < q.id)))"
// One run's (start, name, score, id).
constexpr const char* kAheadOnDay =
    "WITH q AS (SELECT CAST(? AS BIGINT) AS start, CAST(? AS TEXT) AS name, CAST(? AS BIGINT) AS score,"
    " CAST(? AS BIGINT) AS id) SELECT " KD_DAY_AHEAD_OF_Q " FROM q";
// A removed run is gone from the API too; its row stays for restore.
constexpr const char* kFind = "SELECT id, name, score, updates, flags, created FROM runs WHERE id = ? AND removed = 0";
constexpr const char* kReplay = "SELECT replay FROM runs WHERE id = ? AND removed = 0";
// Schema 6 keys each stored run by its game (key, id, key): in id order, so the earliest copy
// of a game stored twice before then takes the key and the later keeps its own. Removed runs
// too, since they may be restored.
constexpr const char* kRunIds = "SELECT id FROM runs ORDER BY id";
constexpr const char* kReplayOfAnyRun = "SELECT replay FROM runs WHERE id = ?";
constexpr const char* kRekeyRun = "UPDATE runs SET digest = ? WHERE id = ? AND NOT EXISTS (SELECT 1 FROM runs WHERE digest = ?)";
// Fill bests and period_bests from the runs of a database made before they existed, the
// periods by the rule of server/periods.h.
// A row's week and day (for the tests: the same rule as PeriodStart).
constexpr const char* kWeekStart = KD_SQL_WEEK_START;
constexpr const char* kDayStart = KD_SQL_DAY_START;
constexpr const char* kFillBests =
    "INSERT INTO bests (name, run_id, score) SELECT name, id, score FROM ("
    "SELECT name, id, score, ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS place FROM runs"
    ") AS ranked WHERE place = 1";
constexpr const char* kFillWeekBests =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT 1, start, name, id, score FROM ("
    "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY name, start ORDER BY score DESC, id) AS place "
    "FROM (SELECT name, id, score, " KD_SQL_WEEK_START " AS start FROM runs) AS dated"
    ") AS ranked WHERE place = 1";
constexpr const char* kFillDayBests =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT 2, start, name, id, score FROM ("
    "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY name, start ORDER BY score DESC, id) AS place "
    "FROM (SELECT name, id, score, " KD_SQL_DAY_START " AS start FROM runs) AS dated"
    ") AS ranked WHERE place = 1";

// Moderation (moderation.cpp). A name's bests are made again from its runs that stand: not
// removed, and the name not banned (each rebuild binds the name twice); the ordinary boards
// from its ordinary runs, the daily boards from its daily runs.
#define KD_STANDING_ANY "removed = 0 AND name = ? AND NOT EXISTS (SELECT 1 FROM bans WHERE bans.name = ?)"
#define KD_STANDING KD_STANDING_ANY " AND day IS NULL"
constexpr const char* kDropBests = "DELETE FROM bests WHERE name = ?";
constexpr const char* kDropPeriodBests = "DELETE FROM period_bests WHERE name = ?";
constexpr const char* kRefillBest = "INSERT INTO bests (name, run_id, score) SELECT name, id, score FROM runs WHERE "
    KD_STANDING " ORDER BY score DESC, id LIMIT 1";
constexpr const char* kRefillWeekBests =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT 1, start, name, id, score FROM ("
    "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY start ORDER BY score DESC, id) AS place "
    "FROM (SELECT name, id, score, " KD_SQL_WEEK_START " AS start FROM runs WHERE " KD_STANDING
    ") AS dated) AS ranked WHERE place = 1";
constexpr const char* kRefillDayBests =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT 2, start, name, id, score FROM ("
    "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY start ORDER BY score DESC, id) AS place "
    "FROM (SELECT name, id, score, " KD_SQL_DAY_START " AS start FROM runs WHERE " KD_STANDING
    ") AS dated) AS ranked WHERE place = 1";
constexpr const char* kRefillDailyBests =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT 3, start, name, id, score FROM ("
    "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY start ORDER BY score DESC, id) AS place "
    "FROM (SELECT name, id, score, day * " KD_SQL_NUMBER(KD_DAY_SECONDS) " AS start FROM runs WHERE " KD_STANDING_ANY
    " AND day IS NOT NULL) AS dated) AS ranked WHERE place = 1";
#undef KD_STANDING
#undef KD_STANDING_ANY
// Schema 7: the daily runs stored before it (flag bit 3), to be given their day (day, id).
constexpr const char* kDailyRunIds = "SELECT id, name FROM runs WHERE (flags & 8) <> 0 ORDER BY id";
constexpr const char* kSetRunDay = "UPDATE runs SET day = ? WHERE id = ?";
constexpr const char* kRunState = "SELECT name, removed FROM runs WHERE id = ?";
constexpr const char* kSetRemoved = "UPDATE runs SET removed = ? WHERE id = ?";
constexpr const char* kIsBanned = "SELECT 1 FROM bans WHERE name = ?";
constexpr const char* kBan = "INSERT INTO bans (name, created) VALUES (?, ?)";
constexpr const char* kUnban = "DELETE FROM bans WHERE name = ?";
constexpr const char* kAudit = "INSERT INTO audit (at, action, run_id, name, reason) VALUES (?, ?, ?, ?, ?)";
constexpr const char* kAuditLog =
    "SELECT id, at, action, run_id, name, reason FROM audit ORDER BY id DESC LIMIT ?";
// The runs as an operator looks at them, newest first: each with whether it is removed and
// whether its name is banned (limit; name, limit; limit).
#define KD_LISTED                                                                                          \
    "SELECT id, name, score, updates, flags, created, removed,"                                           \
    " (SELECT COUNT(*) FROM bans WHERE bans.name = runs.name) FROM runs "
constexpr const char* kListRecent = KD_LISTED "ORDER BY id DESC LIMIT ?";
constexpr const char* kListByName = KD_LISTED "WHERE name = ? ORDER BY id DESC LIMIT ?";
constexpr const char* kListFlagged =
    KD_LISTED "WHERE removed <> 0 OR EXISTS (SELECT 1 FROM bans WHERE bans.name = runs.name) ORDER BY id DESC LIMIT ?";
#undef KD_LISTED

}  // namespace server::queries
