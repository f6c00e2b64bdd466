#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/network.h"

// The game as a leaderboard's client, only when the player names a board and a name: each
// record run is posted on a thread of its own, and one that cannot be sent waits in
// replays/outbox/ for a later start.
namespace app {

constexpr const char* kOutboxFolder = "outbox";  // in replays/
constexpr size_t kMaxPostBytes = 64 * 1024;       // the most a board takes

struct LeaderboardTarget {
    std::string url;   // http://host:port or https://..., the board's root
    std::string name;  // the player's name on the board
    bool On() const { return !url.empty() && !name.empty(); }
};

// The board's addresses under its root (a trailing slash or none).
std::string PostUrl(const std::string& root, const std::string& name);
std::string TopUrl(const std::string& root, int limit);
// period: "all", "week" or "day".
std::string TopUrl(const std::string& root, int limit, const std::string& period);
std::string ReplayUrl(const std::string& root, uint64_t id);
// The day's board of daily runs (/api/v1/daily), answered as the top is.
std::string DailyUrl(const std::string& root, int limit, const std::string& date);

// One line of a board's answer.
struct BoardRun {
    int32_t rank = 0;
    uint64_t id = 0;
    std::string name;
    uint32_t score = 0;
};
// The runs of a board's answer (/api/v1/top); false with *why for one that is not a board.
bool ParseTop(const std::string& json, std::vector<BoardRun>* runs, std::string* why);

// The board as text for --top: rank, name and score a line; false with *why for an answer
// that is not a board.
bool FormatTop(const std::string& json, std::string* text, std::string* why);
// The "error" of a JSON answer, or "" when it has none.
std::string ErrorOf(const std::string& json);

using Poster = std::function<platform::HttpReply(const std::string& url, const std::string& body)>;

class LeaderboardClient {
public:
    // directory: the record's; post: the request (platform::HttpPost outside tests).
    LeaderboardClient(LeaderboardTarget target, std::string directory, Poster post);
    // Leaves at once: a post under way has a moment to finish; whatever is not sent stays in
    // the outbox.
    ~LeaderboardClient();
    LeaderboardClient(const LeaderboardClient&) = delete;
    LeaderboardClient& operator=(const LeaderboardClient&) = delete;

    // Sends what an earlier start left in the outbox.
    void SendOutbox();
    // Keeps a record run in the outbox and sends it; never waits for the network.
    void Post(const std::string& bytes);
    // Until nothing is waiting to be sent (tests).
    void WaitIdle();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace app
