/*
 * Sends runs to a leaderboard from a background thread, builds the board's URLs and reads its JSON
 * answers. Post writes a run to the outbox folder and then queues its path; the worker in Shared
 * takes one path at a time, posts the file and deletes it once OutcomeOf finds that the board has
 * settled it. When the board cannot be reached the file stays on disk, and SendOutbox can queue it
 * again at a later start. The client and the worker share one Shared object, whose mutex guards
 * the queue and the busy and leaving flags.
 */
#include "app/leaderboard.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "app/replay_shelf.h"
#include "platform/common/escaped.h"
#include "platform/files.h"
#include "replay/format.h"

namespace app {

namespace {

// Just enough JSON for the board's answers: objects, arrays, strings, numbers, true, false, null.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> fields;

    // Finds the first field of that name, or null. On a value that is not an object the list is
    // empty, so callers may ask without testing the kind first. The pointer is good only as long
    // as this Json is left alone.
    const Json* Field(const std::string& key) const {
        for (const auto& [k, v] : fields) {
            if (k == key) return &v;
        }
        return nullptr;
    }
};

// A recursive-descent reader: i_ is the next unread character, and each method moves it past what
// it accepted. The text is held by reference and must outlive the reader.
class JsonReader {
public:
    explicit JsonReader(const std::string& s) : s_(s) {}
    bool Read(Json* out) {
        bool ok = Value(out, 0);
        Space();
        // Anything but white space after the value fails the whole text, so a JSON value followed
        // by other output is not taken for an answer.
        return ok && i_ == s_.size();
    }

private:
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    bool Literal(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        if (s_.compare(i_, n, word) != 0) return false;
        i_ += n;
        return true;
    }
    bool Str(std::string* out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        for (++i_; i_ < s_.size(); ++i_) {
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (++i_ >= s_.size()) return false;
            char e = s_[i_];
            if (e == 'u') {
                if (i_ + 4 >= s_.size()) return false;
                unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_ + 1, 4), nullptr, 16));
                *out += code < 0x80 ? static_cast<char>(code) : '?';  // the board sends ASCII names
                // Stops on the last digit; the loop's own ++i_ then steps past it.
                i_ += 4;
            } else {
                // The two strings run in parallel: "n" is at index 5 of from, and index 5 of to is
                // the newline. An escape not listed here fails the string.
                const char* from = "\"\\/bfnrt";
                const char* to = "\"\\/\b\f\n\r\t";
                const char* at = std::char_traits<char>::find(from, 8, e);
                if (!at) return false;
                *out += to[at - from];
            }
        }
        return false;
    }
    bool Value(Json* out, int depth) {
        // Bounds the recursion, so deeply nested input cannot exhaust the stack. The outermost
        // value has depth 0, which allows 17 levels.
        if (depth > 16) return false;
        Space();
        if (i_ >= s_.size()) return false;
        char c = s_[i_];
        if (c == '{' || c == '[') {
            out->kind = c == '{' ? Json::Object : Json::Array;
            ++i_;
            Space();
            // The empty object or array is handled here, because the loop below demands an item on
            // each pass. That is also why a comma straight before the closing bracket is refused.
            if (i_ < s_.size() && s_[i_] == (c == '{' ? '}' : ']')) return ++i_, true;
            for (;;) {
                Json item;
                std::string key;
                if (c == '{') {
                    Space();
                    if (!Str(&key)) return false;
                    Space();
                    if (i_ >= s_.size() || s_[i_++] != ':') return false;
                }
                if (!Value(&item, depth + 1)) return false;
                if (c == '{') {
                    out->fields.emplace_back(key, std::move(item));
                } else {
                    out->items.push_back(std::move(item));
                }
                Space();
                if (i_ >= s_.size()) return false;
                if (s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                return s_[i_++] == (c == '{' ? '}' : ']');
            }
        }
        if (c == '"') {
            out->kind = Json::String;
            return Str(&out->text);
        }
        if (Literal("true") || Literal("false")) {
            // Only the kind is recorded; whether it was true or false is not kept, and nothing
            // here asks for it.
            out->kind = Json::Bool;
            return true;
        }
        // The kind is left as it was, which is Null in a fresh Json.
        if (Literal("null")) return true;
        size_t start = i_;
        while (i_ < s_.size() && std::char_traits<char>::find("+-.0123456789eE", 15, s_[i_])) ++i_;
        // No number character at all means that this is no value of any kind.
        if (start == i_) return false;
        out->kind = Json::Number;
        out->number = std::stod(s_.substr(start, i_ - start));
        return true;
    }

    const std::string& s_;
    size_t i_ = 0;
};

// On false, out may be partly filled, so callers look at it only after true. An exception from the
// number conversions ends here as an ordinary failure.
bool ParseJson(const std::string& text, Json* out) {
    try {
        return JsonReader(text).Read(out);
    } catch (...) {  // a number std::sto* will not take
        return false;
    }
}

// Drops trailing slashes, because the URL builders add a path that begins with one: "board//"
// becomes "board".
std::string Root(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Works byte by byte and leaves only letters, digits and "-_.~" as they are, so a name cannot end
// the query parameter it is put in. "A b" becomes "A%20b". The unsigned char keeps bytes from 0x80
// up positive, so that each prints as two hex digits.
std::string PercentEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Stored and Refused both settle a run, and Send removes its file. TryLater keeps the file and
// makes the worker drop the rest of its queue.
enum class Outcome { Stored, Refused, TryLater };

bool IsNumber(const Json* j) { return j && j->kind == Json::Number; }

// Only the board's own answers let a run go: a 201 that names the stored run, or a refusal
// with the board's reason. A proxy's page, another server or a garbage body keeps it.
Outcome OutcomeOf(const platform::HttpReply& reply, std::string* reason) {
    Json j;
    const bool json = ParseJson(reply.body, &j) && j.kind == Json::Object;
    if (reply.status == 201) {
        if (json && IsNumber(j.Field("id")) && j.Field("id")->number >= 1 && IsNumber(j.Field("score")) &&
            IsNumber(j.Field("rank"))) {
            return Outcome::Stored;
        }
        *reason = "the leaderboard answered 201 without the stored run";
        return Outcome::TryLater;
    }
    // These statuses settle a run only together with a non-empty "error" string in a JSON object.
    // Another status, such as 500, leads to TryLater even when it carries one.
    const bool refusal = reply.status == 400 || reply.status == 409 || reply.status == 413 || reply.status == 422;
    const Json* error = json ? j.Field("error") : nullptr;
    if (refusal && error && error->kind == Json::String && !error->text.empty()) {
        *reason = error->text;
        return reply.status == 409 ? Outcome::Stored : Outcome::Refused;  // 409: on the board already
    }
    // Status 0 means there was no HTTP answer to quote, so the transport's own error is the
    // reason.
    if (reply.status == 0) {
        *reason = reply.error;
    } else {
        *reason = "the leaderboard answered " + std::to_string(reply.status) +
                  (refusal ? " without a reason of its own" : "");
    }
    return Outcome::TryLater;
}

}  // namespace

std::string PostUrl(const std::string& root, const std::string& name) {
    return Root(root) + "/api/v1/runs?name=" + PercentEncoded(name);
}

std::string TopUrl(const std::string& root, int limit) {
    return Root(root) + "/api/v1/top?limit=" + std::to_string(limit);
}

// The period goes into the URL as given, without percent-encoding, so it must already be fit for a
// query; the same holds for the date in DailyUrl.
std::string TopUrl(const std::string& root, int limit, const std::string& period) {
    return TopUrl(root, limit) + "&period=" + period;
}

std::string DailyUrl(const std::string& root, int limit, const std::string& date) {
    return Root(root) + "/api/v1/daily?date=" + date + "&limit=" + std::to_string(limit);
}

std::string ReplayUrl(const std::string& root, uint64_t id) {
    return Root(root) + "/api/v1/runs/" + std::to_string(id) + "/replay";
}

bool ParseTop(const std::string& json, std::vector<BoardRun>* runs, std::string* why) {
    Json j;
    const Json* items = ParseJson(json, &j) ? j.Field("runs") : nullptr;
    if (!items || items->kind != Json::Array) {
        *why = "the answer is not a leaderboard";
        return false;
    }
    // Rows are gathered here and moved out at the end, so one bad row fails the whole answer and
    // leaves the caller's list untouched.
    std::vector<BoardRun> read;
    for (const Json& item : items->items) {
        const Json* rank = item.Field("rank");
        const Json* id = item.Field("id");
        const Json* name = item.Field("name");
        const Json* score = item.Field("score");
        // The null tests come first because the later ones read through these pointers. Score and
        // rank are held to the range of their target types, since converting a double that does
        // not fit is undefined.
        if (!rank || !id || !name || !score || name->kind != Json::String || rank->kind != Json::Number ||
            id->kind != Json::Number || score->kind != Json::Number || id->number < 0 || score->number < 0 ||
            score->number > UINT32_MAX || rank->number < 0 || rank->number > INT32_MAX) {
            *why = "the answer is not a leaderboard";
            return false;
        }
        BoardRun run;
        run.rank = static_cast<int32_t>(rank->number);
        run.id = static_cast<uint64_t>(id->number);
        run.name = name->text.substr(0, 16);
        run.score = static_cast<uint32_t>(score->number);
        read.push_back(run);
    }
    *runs = std::move(read);
    return true;
}

// Gives an empty string both for text that is not JSON and for an answer without an "error"
// string.
std::string ErrorOf(const std::string& json) {
    Json j;
    if (!ParseJson(json, &j)) return "";
    const Json* e = j.Field("error");
    return e && e->kind == Json::String ? e->text : "";
}

// Builds the printed table straight into *text. When a later row is bad, *text already holds the
// heading and the rows before it, so it is of use only after true.
bool FormatTop(const std::string& json, std::string* text, std::string* why) {
    Json j;
    const Json* runs = ParseJson(json, &j) ? j.Field("runs") : nullptr;
    if (!runs || runs->kind != Json::Array) {
        *why = "the answer is not a leaderboard";
        return false;
    }
    *text = runs->items.empty() ? "No runs on the board yet.\n" : "   #  name              score\n";
    for (const Json& run : runs->items) {
        const Json* rank = run.Field("rank");
        const Json* name = run.Field("name");
        const Json* score = run.Field("score");
        if (!rank || !name || !score || name->kind != Json::String) {
            *why = "the answer is not a leaderboard";
            return false;
        }
        // The name is cut to 16 bytes before it is escaped, so the cut cannot split an escape
        // sequence.
        char line[160];
        std::snprintf(line, sizeof line, "%4.0f  %-16s %7.0f\n", rank->number,
                      platform::Escaped(name->text.substr(0, 16)).c_str(), score->number);
        *text += line;
    }
    return true;
}

// What the client and its worker thread have in common. The target, outbox and post are set before
// the thread starts and only read afterwards; files, busy and leaving are touched under the mutex;
// toldFailure belongs to the worker alone. The worker sleeps on wake, while WaitIdle and the
// destructor sleep on idle.
struct LeaderboardClient::Shared {
    LeaderboardTarget target;
    std::string outbox;
    Poster post;
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::string> files;
    bool busy = false, leaving = false;
    bool toldFailure = false;  // one line a start, however many runs wait

    void Work() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return leaving || !files.empty(); });
            // Tested before the queue: on leaving, queued paths are dropped, but their files are
            // still in the outbox.
            if (leaving) return;
            std::string path = files.front();
            files.pop_front();
            // Set under the same lock as the pop. Otherwise WaitIdle could see an empty queue and
            // no work while this run was still to be sent.
            busy = true;
            // Reading and posting happen unlocked, so Post and SendOutbox do not have to wait for
            // the network.
            lock.unlock();
            bool goOn = Send(path);
            lock.lock();
            busy = false;
            // Only paths are forgotten. A run posted later is queued afresh and wakes the worker
            // for another try.
            if (!goOn) files.clear();  // the rest stays in the outbox for a later start
            idle.notify_all();
        }
    }

    // False when the board cannot be reached: no more tries this time.
    bool Send(const std::string& path) {
        std::string bytes, why;
        // One byte over the most a board takes tells a file it would refuse: it is never sent.
        switch (platform::ReadSmallFile(path, kMaxPostBytes + 1, &bytes, &why)) {
            case platform::FileRead::Ok:
                break;
            case platform::FileRead::Missing:
                // A path can be queued twice, by Post and by SendOutbox; once the first turn has
                // removed the file, the second ends here and the queue goes on.
                return true;  // gone meanwhile
            case platform::FileRead::Unreadable:
                std::fprintf(stderr, "kippeldash: %s is not sent to the leaderboard: %s\n",
                             platform::Escaped(path).c_str(), platform::Escaped(why).c_str());
                return true;
        }
        if (bytes.size() > kMaxPostBytes) {
            std::fprintf(stderr, "kippeldash: %s is not sent to the leaderboard: it is over 64 KB, which no board takes\n",
                         platform::Escaped(path).c_str());
            return true;
        }
        std::string reason;
        switch (OutcomeOf(post(PostUrl(target.url, target.name), bytes), &reason)) {
            case Outcome::Stored:
                // Removed only after the board's answer. If the program ends between the two, the
                // run is sent again, and a 409 with a reason then counts as stored.
                platform::RemoveFile(path, &why);
                return true;
            case Outcome::Refused:
                std::fprintf(stderr, "kippeldash: the leaderboard refused the run: %s\n",
                             platform::Escaped(reason).c_str());
                platform::RemoveFile(path, &why);
                return true;
            case Outcome::TryLater:
                break;
        }
        if (!toldFailure) {
            std::fprintf(stderr, "kippeldash: the run was not sent to the leaderboard (%s); it waits in %s\n",
                         platform::Escaped(reason).c_str(), platform::Escaped(outbox).c_str());
            toldFailure = true;
        }
        return false;
    }
};

LeaderboardClient::LeaderboardClient(LeaderboardTarget target, std::string directory, Poster post)
    : shared_(std::make_shared<Shared>()) {
    shared_->target = std::move(target);
    shared_->outbox = platform::JoinPath(platform::JoinPath(directory, kReplayFolder), kOutboxFolder);
    shared_->post = std::move(post);
    // The thread holds its own reference and does not capture this. It is detached, so a slow post
    // may outlast the client, and the shared state must live on until the worker returns.
    std::shared_ptr<Shared> shared = shared_;
    std::thread([shared] { shared->Work(); }).detach();
}

LeaderboardClient::~LeaderboardClient() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    // Gives a run that is being sent up to two seconds to finish, so closing does not hang on a
    // slow board. The wait releases the mutex, which the worker needs to clear busy.
    shared_->idle.wait_for(lock, std::chrono::seconds(2), [this] { return !shared_->busy; });
    shared_->leaving = true;
    shared_->wake.notify_all();
}

void LeaderboardClient::SendOutbox() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    for (const std::string& name : platform::FileNames(shared_->outbox)) {
        // Both nines must equal the length of kReplayExtension, since compare sets the last nine
        // characters against the whole extension. A name that is nothing but the extension is
        // passed over.
        if (name.size() > 9 && name.compare(name.size() - 9, 9, kReplayExtension) == 0) {
            shared_->files.push_back(platform::JoinPath(shared_->outbox, name));
        }
    }
    shared_->wake.notify_all();
}

void LeaderboardClient::Post(const std::string& bytes) {
    std::string why;
    if (bytes.size() > kMaxPostBytes) {
        std::fprintf(stderr, "kippeldash: the run is over 64 KB, which no leaderboard takes: it is not sent\n");
        return;
    }
    char name[32];
    // The name comes from the contents, so posting the same bytes again replaces the same file
    // instead of adding another.
    std::snprintf(name, sizeof name, "run-%08x%s",
                  replay::Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), kReplayExtension);
    const std::string path = platform::JoinPath(shared_->outbox, name);
    // The file must be complete before its path is queued, because the worker sends what it reads
    // from disk. A run that cannot be written is therefore not sent at all.
    if (!platform::MakeDirectories(shared_->outbox, &why) || !platform::ReplaceSmallFile(path, bytes, &why)) {
        std::fprintf(stderr, "kippeldash: the run could not be kept for the leaderboard: %s\n",
                     platform::Escaped(why).c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->files.push_back(path);
    shared_->wake.notify_all();
}

// Waits without a time limit until the queue is empty and nothing is being sent. It also returns
// when the board cannot be reached, since the worker then clears the queue; returning does not
// mean that the runs were stored.
void LeaderboardClient::WaitIdle() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->idle.wait(lock, [this] { return !shared_->busy && shared_->files.empty(); });
}

}  // namespace app
