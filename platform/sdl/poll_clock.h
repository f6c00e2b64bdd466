#pragma once

#include <cstdint>
#include <functional>

// The millisecond clock the game reads, kind to a caller that polls it.
//
// The pacer spends the last few milliseconds of each wait reading the clock in a tight
// loop until it reaches the deadline. Answering every such read at once would burn a tenth
// of a core for nothing, so the clock throttles a poll, and only a poll:
//
//   A read that would be the sixth (or later) in a row to return the same millisecond,
//   with no other platform call in between, first waits for the next millisecond to begin
//   and then answers that new millisecond.
//
// The answer is always the true time at the moment the read returns, so the pacer's
// arithmetic is untouched: its poll ends at the very millisecond of its deadline, a few
// reads per millisecond instead of thousands. The first five reads of a millisecond are
// never delayed: the pacer's last two poll reads and the three that can follow them (the
// end of the frame, the frame-rate window and its restart) come back at once, since any
// time lost after the poll adds to the frame period for good. Any other platform call (a
// sleep, a message, a paint) ends a poll: the count starts over.
//
// The wait sleeps until shortly before the boundary, by as much as recent sleeps have
// overslept, and spins the last microseconds: a poll that ended late would add that
// lateness to every frame's period, which the pacer never pays back.
class PollClock {
public:
    using Now = std::function<uint64_t()>;                  // monotonic nanoseconds
    using SleepUntil = std::function<void(uint64_t when)>;  // the same scale

    static constexpr int kFreeReads = 5;  // reads of one millisecond answered at once

    PollClock(Now now, SleepUntil sleepUntil);

    // Milliseconds from the source's start, wrapping at 2^32.
    uint32_t Read();

    // Something other than a clock read happened: whatever polling there was is over.
    void Interrupt() { readsOfLast_ = 0; }

private:
    uint64_t WaitForBoundary(uint64_t now, uint64_t boundary);

    Now now_;
    SleepUntil sleepUntil_;
    uint64_t last_ = 0;      // the millisecond the last read returned, unwrapped
    int readsOfLast_ = 0;    // consecutive reads that returned it
    int64_t oversleep_ = 0;  // how late sleeps wake, on average (ns)
};
