/*
 * Turns answered requests and post verdicts into text lines and passes them through one bounded
 * string to a single writer thread. Request and Post stamp the time and format on the calling
 * thread; Write then appends the line under the mutex, or drops and counts it. Writer swaps the
 * gathered lines out and outputs them with the mutex released, so a slow output does not hold up
 * the callers. Finish sets stopping, after which new lines are dropped, and waits for the writer
 * to drain the rest. The shared State belongs to both sides, so a writer that is stuck can outlive
 * the log object.
 */
#include "server/access_log.h"

#include <chrono>
#include <climits>
#include <ctime>

#include "platform/process.h"
#include "server/text.h"

namespace server {

namespace {

constexpr int kGatherMs = 10;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// gmtime_r fills the caller's own struct, where gmtime would share one static buffer between the
// threads that log.
std::tm Utc(int64_t unixMs) {
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    return t;
}

// "03/Jan/2027:03:05:00 +0000", made once a second on each thread that logs.
std::string CommonTime(int64_t unixMs) {
    // No time in milliseconds divides down to INT64_MIN, so the first call on a thread formats the
    // text. Being per thread, the cached pair needs no lock.
    thread_local int64_t second = INT64_MIN;
    thread_local std::string text;
    if (unixMs / 1000 != second) {
        second = unixMs / 1000;
        const std::tm t = Utc(unixMs);
        char made[40];
        std::strftime(made, sizeof made, "%d/%b/%Y:%H:%M:%S +0000", &t);
        text = made;
    }
    return text;
}

// "2027-01-03T03:05:00.123Z"
std::string IsoTime(int64_t unixMs) {
    const std::tm t = Utc(unixMs);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &t);
    char ms[8];
    // The three digits are padded, so 5 ms gives ".005Z" and the fraction keeps its meaning; 123
    // ms gives ".123Z".
    std::snprintf(ms, sizeof ms, ".%03dZ", static_cast<int>(unixMs % 1000));
    return std::string(text) + ms;
}

// Inside the combined format's quotes: a quote, a backslash and what is not printable ASCII
// as \xHH, so that no request can end its field or its line.
std::string Quoted(std::string_view text) {
    // An empty field is shown as a dash, so the number of fields in a line stays the same.
    if (text.empty()) return "-";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            // Room for the backslash, the x, two digits and the terminator: a quote becomes \x22.
            // The loop variable is unsigned so that a byte such as 0xC3 prints as two digits and
            // not as a negative number widened to eight.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

// The client's address is preferred; the peer of the connection stands in where no client is set.
std::string Address(const RequestRecord& r) { return std::string(r.client.empty() ? r.peer : r.client); }

// The version comes as tens and units: 11 gives "HTTP/1.1".
std::string Version(unsigned version) {
    return "HTTP/" + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

}  // namespace

std::string CombinedLine(const RequestRecord& r, int64_t unixMs) {
    // A record with no method logs "-" for the whole request. Otherwise the three parts are joined
    // first and escaped together below, so the spaces between them stay as they are.
    const std::string request = r.method.empty() ? "-" : std::string(r.method) + " " + std::string(r.target) + " " +
                                                             Version(r.version);
    return Quoted(Address(r)) + " - - [" + CommonTime(unixMs) + "] \"" + Quoted(request) + "\" " +
           std::to_string(r.status) + " " + std::to_string(r.bytes) + " \"" + Quoted(r.referer) + "\" \"" +
           Quoted(r.userAgent) + "\" " + Milliseconds(r.ms) + "\n";
}

std::string JsonLine(const RequestRecord& r, int64_t unixMs) {
    // JsonString brings its own quotation marks, so none are written around its values; status,
    // bytes and ms go in as bare numbers.
    return "{\"time\":\"" + IsoTime(unixMs) + "\",\"address\":" + JsonString(Address(r)) +
           ",\"method\":" + JsonString(std::string(r.method)) + ",\"path\":" + JsonString(std::string(r.target)) +
           ",\"status\":" + std::to_string(r.status) + ",\"bytes\":" + std::to_string(r.bytes) +
           ",\"ms\":" + Milliseconds(r.ms) + ",\"referer\":" + JsonString(std::string(r.referer)) +
           ",\"user_agent\":" + JsonString(std::string(r.userAgent)) + "}\n";
}

std::string PostLine(const PostVerdict& v, int64_t unixMs, LogFormat format) {
    // Status 201 alone means stored: the line then carries id, score and rank, and for any other
    // status the reason. The reason is inserted as it stands in both formats, so it must arrive as
    // finished JSON text; an empty one is written as "".
    const bool stored = v.status == 201;
    if (format == LogFormat::Json) {
        return "{\"time\":\"" + IsoTime(unixMs) + "\",\"post\":" + JsonString(v.name) + ",\"address\":" +
               JsonString(v.address) + ",\"status\":" + std::to_string(v.status) +
               (stored ? ",\"id\":" + std::to_string(v.id) + ",\"score\":" + std::to_string(v.score) +
                             ",\"rank\":" + std::to_string(v.rank)
                       : ",\"reason\":" + (v.reason.empty() ? std::string("\"\"") : v.reason)) +
               ",\"ms\":" + Milliseconds(v.ms) + "}\n";
    }
    return "post [" + CommonTime(unixMs) + "] " + Quoted(v.address) + " \"" + Quoted(v.name) + "\" " +
           std::to_string(v.status) +
           (stored ? " stored id=" + std::to_string(v.id) + " score=" + std::to_string(v.score) +
                         " rank=" + std::to_string(v.rank)
                   : " refused " + (v.reason.empty() ? std::string("\"\"") : v.reason)) +
           " " + Milliseconds(v.ms) + "\n";
}

// The stream is borrowed: it must stay open for as long as the writer may run, which can be past a
// Finish that returned false.
AccessLog::AccessLog(LogFormat format, std::FILE* out, size_t queueBytes)
    : AccessLog(format,
                [out](const std::string& lines) {
                    std::fwrite(lines.data(), 1, lines.size(), out);
                    std::fflush(out);
                },
                queueBytes) {}

AccessLog::AccessLog(LogFormat format, Output out, size_t queueBytes)
    : format_(format), state_(std::make_shared<State>()) {
    // Output and capacity are set before the thread starts and not changed afterwards, so the
    // writer can call the output without holding the lock.
    state_->out = std::move(out);
    state_->capacity = queueBytes;
    if (format_ != LogFormat::Off) {
        // The thread captures a copy of the shared pointer and not this, which is what lets Finish
        // detach it and the object go away.
        writer_ = std::thread([state = state_] {
            platform::NameThisThread("kd-log");
            Writer(state);
        });
    }
}

// A std::thread destroyed while joinable ends the process, so the writer must be joined or
// detached here. After an earlier Finish there is nothing left to do.
AccessLog::~AccessLog() { Finish(5000); }

void AccessLog::Request(const RequestRecord& r) {
    // With the log off there is no writer to empty the queue, so nothing may be queued.
    if (format_ == LogFormat::Off) return;
    Write(format_ == LogFormat::Json ? JsonLine(r, NowMs()) : CombinedLine(r, NowMs()));
}

void AccessLog::Post(const PostVerdict& v) {
    if (format_ == LogFormat::Off) return;
    Write(PostLine(v, NowMs(), format_));
}

void AccessLog::Write(const std::string& line) {
    State& s = *state_;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // A line goes in whole or not at all; one longer than the capacity is dropped even when
        // the queue is empty.
        if (s.stopping || s.queued.size() + line.size() > s.capacity) {
            s.dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // The writer is woken for the first line of a batch, and when half the room is taken.
        wake = (s.queued.empty() && s.sleeping) ||
               (s.queued.size() < s.capacity / 2 && s.queued.size() + line.size() >= s.capacity / 2);
        s.queued += line;
    }
    // Notified after the mutex is released, so the woken writer does not run straight into it.
    // With the default 2 MiB, the line that takes the queue from below 1 MiB to 1 MiB or more cuts
    // the gathering short; the lines after it in the same batch need no further wake.
    if (wake) s.wake.notify_one();
}

void AccessLog::Writer(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::string batch;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        // The loop tests again after each wait because a condition variable may wake for no
        // reason. sleeping is true only around the wait, which tells Write when a first line needs
        // a notify.
        while (s.queued.empty() && !s.stopping) {
            s.sleeping = true;
            s.wake.wait(lock);
            s.sleeping = false;
        }
        // A line came: the lines of the next few milliseconds go with it, so that a busy server
        // wakes this thread a hundred times a second, not once a request.
        s.wake.wait_for(lock, std::chrono::milliseconds(kGatherMs),
                        [&s] { return s.stopping || s.queued.size() >= s.capacity / 2; });
        // Only this thread takes lines out, so an empty queue here means stopping was set. With
        // lines still queued the loop goes round again, and they are written before the thread
        // ends.
        if (s.queued.empty()) break;
        batch.swap(s.queued);  // the queue keeps the last batch's room
        // The batch belongs to this thread alone, so the output can block without holding up
        // Write.
        lock.unlock();
        s.out(batch);
        batch.clear();
        lock.lock();
    }
    // The loop is left with the lock held, so done cannot change between the test and the wait in
    // Finish.
    s.done = true;
    s.finished.notify_all();
}

bool AccessLog::Finish(uint32_t waitMs) {
    if (!writer_.joinable()) return true;
    State& s = *state_;
    bool done;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        // Set under the mutex, so the writer either sees it before it sleeps or is woken by the
        // notify. The wait below releases the mutex and lets the writer go on draining.
        s.stopping = true;
        s.wake.notify_one();
        done = s.finished.wait_for(lock, std::chrono::milliseconds(waitMs), [&s] { return s.done; });
    }
    if (done) {
        // The writer has set done and has no output left to make, so this join is short.
        writer_.join();
    } else {
        writer_.detach();  // stuck on an output that takes nothing: it holds its state alive
    }
    return done;
}

}  // namespace server
