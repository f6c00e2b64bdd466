// The server's path for a posted body, on any bytes and any name: the answer is one of the
// API's statuses with a JSON body that holds no markup, and a run goes on the board exactly
// when the game's verifier passes it as a record run under a good name, with the verifier's
// score. The board is a map here: the databases have tests of their own.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/require.h"
#include "replay/daily.h"
#include "replay/verify.h"
#include "server/digest.h"
#include "parse/player_name.h"
#include "server/replay_check.h"
#include "server/service.h"

namespace {

class MapStore : public server::Store {
public:
    server::Inserted Insert(const server::NewRun& run) override {
        if (!digests_.emplace(run.digest, runs_.size() + 1).second) return {};
        server::RunRecord r;
        r.id = static_cast<int64_t>(runs_.size() + 1);
        r.name = run.name;
        r.score = run.score;
        runs_[r.id] = r;
        return {r.id, 1};
    }
    bool Known(const std::string& digest) override { return digests_.count(digest) > 0; }
    std::vector<server::RunRecord> Top(int, server::Period, int64_t) override { return {}; }
    std::optional<server::RunRecord> Find(int64_t id) override {
        auto it = runs_.find(id);
        if (it == runs_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> Replay(int64_t) override { return std::nullopt; }
    int SchemaVersion() override { return server::kSchemaVersion; }
    bool Healthy() override { return true; }
    // No name is banned here.
    server::SqlRows Query(const char*, const std::vector<server::SqlValue>&) override { return {}; }
    void InTransaction(const std::function<void(const server::SqlRun&)>& body) override {
        body([](const char*, const std::vector<server::SqlValue>&) { return server::SqlRows{}; });
    }
    void Backup(const std::string&) override { throw server::StoreError("no backup of a map"); }

private:
    std::map<std::string, int64_t> digests_;
    std::map<int64_t, server::RunRecord> runs_;
};

bool PlainJson(const std::string& body) {
    if (body.size() < 2 || body.front() != '{' || body.back() != '}') return false;
    for (unsigned char c : body) {
        if (c < 0x20 || c >= 0x7f || c == '<' || c == '>') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MapStore store;
    static server::VerifyPool pool(server::ReplayVerifier(), 1, 4);
    static server::RateLimiter limiter({0, 1});
    static server::Service service(store, pool, limiter, server::SystemClocks(), 60000);

    // The first byte: how many of the next bytes are the name (a high bit: no name at all).
    if (size == 0) return 0;
    size_t nameLength = data[0] & 0x1f;
    if (nameLength > size - 1) nameLength = size - 1;
    std::optional<std::string> name;
    if (!(data[0] & 0x80)) name = std::string(reinterpret_cast<const char*>(data + 1), nameLength);
    std::string body(reinterpret_cast<const char*>(data + 1 + nameLength), size - 1 - nameLength);

    const bool known = store.Known(server::GameKey(body));
    const uint32_t today = replay::DayOfUnixTime(server::SystemClocks().wallSeconds());
    const server::Reply reply = service.PostRun(name, body, "fuzz");
    Require(reply.contentType == "application/json" && PlainJson(reply.body), "a JSON body without markup");

    std::string clean;
    const bool goodName = name && parse::CleanPlayerName(*name, &clean);
    const replay::Verification v = replay::Verify(body, server::kMaxUpdates, true);
    const bool record = v.verdict == replay::Verdict::Verified && v.recordRun;
    int expected = 201;
    if (body.size() > server::kMaxReplayBytes) {
        expected = 413;
    } else if (!goodName) {
        expected = 400;
    } else if (known) {
        expected = 409;
    } else if (v.verdict == replay::Verdict::NoRecordRun) {
        expected = 422;
    } else if (v.daily && v.verdict == replay::Verdict::Mismatch &&
               v.reason == "not the course of " + replay::FormatDate(replay::DateOfDay(v.day))) {
        expected = 422;  // another day's course claimed
    } else if (v.verdict != replay::Verdict::Verified) {
        expected = 400;
    } else if (!record) {
        expected = 422;
    } else if (v.daily && (v.day > today || v.day + 1 < today)) {
        expected = 422;  // its day's board is not open
    }
    Require(reply.status == expected, "the status follows from the name, the size and the verdict");
    if (reply.status == 201) {
        Require(reply.body.find("\"score\":" + std::to_string(v.score) + ",") != std::string::npos,
                "the score is the verifier's");
    }
    return 0;
}
