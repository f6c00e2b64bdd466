#pragma once

// The statements both databases run, with "?" for each bound parameter (PostgreSQL's
// connection numbers them). Only the table definitions differ, in each store's migrations.
namespace server::queries {

constexpr const char* kKnown = "SELECT 1 FROM runs WHERE digest = ?";
constexpr const char* kInsertRun =
    "INSERT INTO runs (name, score, updates, flags, created, digest, replay) VALUES (?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (digest) DO NOTHING RETURNING id";
// A name's best run changes only for a higher score: the earlier of two equal runs stays.
constexpr const char* kUpsertBest =
    "INSERT INTO bests (name, run_id, score) VALUES (?, ?, ?) ON CONFLICT (name) DO UPDATE "
    "SET run_id = excluded.run_id, score = excluded.score WHERE excluded.score > bests.score";
// The bests ahead of a run, less the run's own name's if it is one of them (score, score, id,
// name, score, score, id): each count a range of the score index alone, no row read.
constexpr const char* kAhead =
    "SELECT (SELECT COUNT(*) FROM bests WHERE score > ?) + (SELECT COUNT(*) FROM bests WHERE score = ? AND run_id < ?)"
    " - (SELECT COUNT(*) FROM bests WHERE name = ? AND (score > ? OR (score = ? AND run_id < ?)))";
constexpr const char* kTopAll =
    "SELECT r.id, r.name, r.score, r.updates, r.flags, r.created FROM bests b JOIN runs r ON r.id = b.run_id "
    "ORDER BY b.score DESC, b.run_id LIMIT ?";
// A name's best of one week or day (period, start, name, run id, score).
constexpr const char* kUpsertPeriodBest =
    "INSERT INTO period_bests (period, start, name, run_id, score) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT (period, start, name) DO UPDATE SET run_id = excluded.run_id, score = excluded.score "
    "WHERE excluded.score > period_bests.score";
// The board of one week or day (period, start, limit).
constexpr const char* kTopOfPeriod =
    "SELECT r.id, r.name, r.score, r.updates, r.flags, r.created FROM period_bests b JOIN runs r ON r.id = b.run_id "
    "WHERE b.period = ? AND b.start = ? ORDER BY b.score DESC, b.run_id LIMIT ?";
constexpr const char* kFind = "SELECT id, name, score, updates, flags, created FROM runs WHERE id = ?";
constexpr const char* kReplay = "SELECT replay FROM runs WHERE id = ?";
// Schema 4 keys each stored run by its game (key, id, key): in id order, so the earliest copy
// of a game stored twice before then takes the key and the later keeps its own.
constexpr const char* kRunIds = "SELECT id FROM runs ORDER BY id";
constexpr const char* kRekeyRun = "UPDATE runs SET digest = ? WHERE id = ? AND NOT EXISTS (SELECT 1 FROM runs WHERE digest = ?)";
// Fill bests and period_bests from the runs of a database made before they existed. A week
// starts on Monday at 00:00 UTC (the first second of 1970 was a Thursday), a day at 00:00 UTC.
constexpr const char* kFillBests =
    "INSERT INTO bests (name, run_id, score) SELECT name, id, score FROM ("
    "SELECT name, id, score, ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS place FROM runs"
    ") AS ranked WHERE place = 1";
constexpr const char* kFillWeekBests =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT 1, start, name, id, score FROM ("
    "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY name, start ORDER BY score DESC, id) AS place "
    "FROM (SELECT name, id, score, created - (created + 259200) % 604800 AS start FROM runs) AS dated"
    ") AS ranked WHERE place = 1";
constexpr const char* kFillDayBests =
    "INSERT INTO period_bests (period, start, name, run_id, score) SELECT 2, start, name, id, score FROM ("
    "SELECT name, id, score, start, ROW_NUMBER() OVER (PARTITION BY name, start ORDER BY score DESC, id) AS place "
    "FROM (SELECT name, id, score, created - created % 86400 AS start FROM runs) AS dated"
    ") AS ranked WHERE place = 1";

}  // namespace server::queries
