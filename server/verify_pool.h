#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Replays are re-played on a few threads of their own, behind a queue of bounded length, so
// a flood of posts waits or is turned away and never takes the threads that answer requests.
namespace server {

// What re-playing a file found, as the server needs it.
struct RunCheck {
    bool verified = false;   // the rules gave the same states as the file (or, for a file that
                             // says it is no record run, it was not played: recordRun false)
    bool recordRun = false;  // played as a record may be: no practice aids, full speed
    uint32_t score = 0, updates = 0, flags = 0;
    std::string reason;  // why a file is refused, one line
    bool daily = false;        // a daily run (its file says so), of this UTC day (days since 1970)
    uint32_t day = 0;
    bool wrongCourse = false;  // a daily run whose generator state is not its day's: not played
    std::string key;           // its GameKey when the verifier read the file ("" when it did not)
};
using Verifier = std::function<RunCheck(const std::string& bytes)>;

class VerifyPool {
public:
    VerifyPool(Verifier verifier, uint32_t workers, uint32_t queueLength);
    ~VerifyPool();  // what was queued is run first
    VerifyPool(const VerifyPool&) = delete;
    VerifyPool& operator=(const VerifyPool&) = delete;

    // task on a worker, which re-plays with Check there and hands the post on itself: no
    // thread waits for it. False when the queue is full.
    bool Submit(std::function<void()> task);
    // Re-plays on the calling thread (a worker's); a verifier that throws is "could not be checked".
    RunCheck Check(const std::string& bytes);
    // The checks waiting for a worker (the figures' queue depth).
    uint32_t Waiting();

private:
    void Work();

    Verifier verifier_;
    uint32_t queueLength_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    uint32_t idle_ = 0;  // workers asleep: a task wakes one only then
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
