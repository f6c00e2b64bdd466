#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/http_server.h"
#include "server/service.h"

// One line a request and one a post, on standard output: the combined format of web servers
// (with the milliseconds after it) or JSON lines, chosen by --access-log.
namespace server {

enum class LogFormat { Off, Combined, Json };

// Milliseconds since 1970, UTC.
std::string CombinedLine(const RequestRecord& r, int64_t unixMs);
std::string JsonLine(const RequestRecord& r, int64_t unixMs);
std::string PostLine(const PostVerdict& v, int64_t unixMs, LogFormat format);

// The lines are made on the thread that answered and handed to one writer thread of the log's
// own, which writes what has gathered at once and flushes it: a loop never waits on the output
// (a slow journald, a full pipe). What does not fit in the queue is dropped and counted.
class AccessLog {
public:
    static constexpr size_t kQueueBytes = 2 << 20;  // some 12,000 lines, a tenth of a second of GETs

    // out is handed whole lines, a batch at a time, on the writer thread.
    using Output = std::function<void(const std::string& lines)>;
    AccessLog(LogFormat format, Output out, size_t queueBytes = kQueueBytes);
    // Written and flushed a batch at a time.
    AccessLog(LogFormat format, std::FILE* out, size_t queueBytes = kQueueBytes);
    ~AccessLog();  // Finish(5000)
    void Request(const RequestRecord& r);
    void Post(const PostVerdict& v);
    // Lines dropped for a full queue since the start.
    uint64_t Dropped() const { return state_->dropped.load(std::memory_order_relaxed); }
    // Writes what is queued and ends the writer: false when the output would not take it
    // within waitMs (the writer is then left to the process's end). Lines after it are dropped.
    bool Finish(uint32_t waitMs);

private:
    struct State {
        Output out;
        size_t capacity;
        std::mutex mutex;
        std::condition_variable wake, finished;
        std::string queued;  // whole lines, in the order they were made
        bool sleeping = false, stopping = false, done = false;
        std::atomic<uint64_t> dropped{0};
    };
    static void Writer(const std::shared_ptr<State>& state);
    void Write(const std::string& line);

    LogFormat format_;
    std::shared_ptr<State> state_;  // shared with the writer, which may outlive a stuck Finish
    std::thread writer_;
};

}  // namespace server
