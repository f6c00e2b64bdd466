#pragma once

#include <cstdint>
#include <string>

#include "replay/format.h"

// Replays a file on the shipped rules and says whether it gives what it claims.
namespace replay {

enum class Verdict {
    Verified,
    Mismatch,
    Unreadable,
    NoRecordRun,  // asked for record runs only: its own flags or speed say it is none; not played
};

struct Verification {
    Verdict verdict = Verdict::Unreadable;
    uint32_t score = 0;           // the score the rules computed (Verified)
    uint32_t updates = 0;         // updates replayed
    uint32_t mismatchUpdate = 0;  // first update whose state digest differs (Mismatch)
    std::string reason;           // one line for people: "truncated", "damaged (CRC)", "not a replay",
                                  // "made by a newer version (format N)", "digest differs at update U", ...
    bool recordRun = false;       // no practice keys, no hit boxes, full speed: may count as a record
    uint32_t flags = 0;           // the file's flags (practice used, hit boxes shown, speed, one-button...)
    bool daily = false;           // a daily run: it counts for its day's board, never the record's
    uint32_t day = 0;             // its UTC day (replay/daily.h)
};

// Never throws, never crashes, never reads past the bytes; maxUpdates caps the work (0: no cap;
// over the cap is Unreadable with reason "longer than N updates"). Keys that contradict the
// file's flags (a practice key or the hit boxes it does not own to, steering no one button
// gives in a one-button run) are a Mismatch at the first update that has them.
// recordRunsOnly: a file whose flags or speed say it is no record run is not played at all.
Verification Verify(const std::string& bytes, uint32_t maxUpdates = 0, bool recordRunsOnly = false);
// The same for a file read already (Decode), for a caller that reads more from it.
Verification Verify(const Replay& replay, uint32_t maxUpdates = 0, bool recordRunsOnly = false);

}  // namespace replay
