// The game's leaderboard client with a poster of the test's own: what goes out, what stays in
// replays/outbox/, and the board as --top prints it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "app/leaderboard.h"
#include "app/settings.h"
#include "tests/server/temp_db.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the network: the poster records each call and answers with whatever status and
// body hold at that moment. The returned lambda keeps a pointer to this object, so a board must
// outlive its client; the tests declare it first, which destroys it last. The mutex covers only
// the poster's side. Tests change status and body while no client exists, and read posts after
// WaitIdle.
struct FakeBoard {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> posts;  // url, body
    // The defaults form a reply that counts as stored: 201 together with a body carrying a nonzero
    // id. Either one alone keeps the run in the outbox.
    int status = 201;
    std::string body = "{\"id\":1,\"score\":7,\"updates\":9,\"rank\":1}";

    app::Poster Poster() {
        return [this](const std::string& url, const std::string& bytes) {
            std::lock_guard<std::mutex> lock(mutex);
            posts.emplace_back(url, bytes);
            platform::HttpReply r;
            r.status = status;
            r.body = body;
            // Status 0 means no HTTP reply came at all, so the reason travels in error instead of
            // the body.
            if (status == 0) r.error = "Could not establish connection";
            return r;
        };
    }
};

// Lists the file names waiting on disk. directory_iterator gives no fixed order, so callers
// compare the size, or the whole list only when one name is expected.
std::vector<std::string> Outbox(const TempDir& dir) {
    std::vector<std::string> names;
    fs::path folder = fs::path(dir.File("replays")) / "outbox";
    // A missing folder counts as empty; directory_iterator would throw on it.
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

TEST(LeaderboardClient, ARecordRunIsPostedUnderTheNameAndLeavesTheOutbox) {
    TempDir dir;
    FakeBoard board;
    // The address ends in a slash and the name holds a space, so the URL expected below also
    // proves that the slash is not doubled and that the space becomes %20.
    app::LeaderboardClient client({"http://127.0.0.1:8080/", "Ann Lee"}, dir.File(""), board.Poster());
    client.Post("replay bytes");
    client.WaitIdle();
    ASSERT_EQ(board.posts.size(), 1u);
    EXPECT_EQ(board.posts[0].first, "http://127.0.0.1:8080/api/v1/runs?name=Ann%20Lee");
    EXPECT_EQ(board.posts[0].second, "replay bytes");
    EXPECT_TRUE(Outbox(dir).empty());
}

// Three clients in turn share one directory, as successive starts of the game would. Only the
// files in the outbox carry the runs from one to the next.
TEST(LeaderboardClient, WithoutANetworkTheRunWaitsAndGoesAtALaterStart) {
    TempDir dir;
    FakeBoard board;
    board.status = 0;
    {
        app::LeaderboardClient client({"http://board", "ann"}, dir.File(""), board.Poster());
        client.Post("first");
        // The first run has already failed and is on disk when the second is posted, so the count
        // of 2 shows that the second does not replace it.
        client.WaitIdle();
        client.Post("second");
        client.WaitIdle();
    }
    EXPECT_EQ(Outbox(dir).size(), 2u);

    // A board that answers 503 is no better: both still wait.
    board.status = 503;
    {
        app::LeaderboardClient client({"http://board", "ann"}, dir.File(""), board.Poster());
        client.SendOutbox();
        client.WaitIdle();
    }
    EXPECT_EQ(Outbox(dir).size(), 2u);

    board.status = 201;
    // The fake records failed attempts too. Without this, the count below would include the
    // earlier sends instead of just the two that succeed.
    board.posts.clear();
    app::LeaderboardClient client({"http://board", "ann"}, dir.File(""), board.Poster());
    client.SendOutbox();
    client.WaitIdle();
    EXPECT_EQ(board.posts.size(), 2u);
    EXPECT_TRUE(Outbox(dir).empty());
}

TEST(LeaderboardClient, ARunTheBoardRefusesOrHoldsAlreadyIsNotSentAgain) {
    // These statuses drop the run because the body has a JSON error text. With 400 or 413 and no
    // such text the run is kept, as the table in the next test shows.
    for (int status : {409, 400, 413, 422}) {
        TempDir dir;
        FakeBoard board;
        board.status = status;
        board.body = "{\"error\":\"a practice run does not go on the board\"}";
        app::LeaderboardClient client({"https://board.example", "ann"}, dir.File(""), board.Poster());
        client.Post("bytes");
        client.WaitIdle();
        EXPECT_TRUE(Outbox(dir).empty()) << status;
    }
}

// The status alone does not decide. 201 needs a body with a nonzero id, and 400 or 413 needs a
// nonempty error; 200, 302, 404 and no reply keep the run even if the body looks right.
TEST(LeaderboardClient, ARunLeavesTheOutboxOnlyOnTheBoardsOwnAnswers) {
    // What a wrong or hostile address answers keeps the run, with one line naming the status.
    const struct {
        int status;
        const char* body;
        bool kept;
        // Text that stderr must contain. An empty string is found in any output, so those rows
        // check only the outbox and the line count.
        const char* said;
    } cases[] = {
        {201, "{\"id\":4,\"score\":7,\"updates\":9,\"rank\":2}", false, ""},
        {409, "{\"error\":\"this replay is on the board already\"}", false, ""},
        {422, "{\"error\":\"a practice run does not go on the board\"}", false, "refused the run: a practice run"},
        {201, "", true, "answered 201 without the stored run"},
        {201, "<html>created</html>", true, "answered 201 without the stored run"},
        {201, "{\"id\":0,\"score\":1,\"rank\":1}", true, "answered 201 without the stored run"},
        {400, "<html><h1>400 Bad Request</h1></html>", true, "answered 400 without a reason of its own"},
        {400, "{\"error\":\"\"}", true, "answered 400 without a reason of its own"},
        {413, "", true, "answered 413 without a reason of its own"},
        {200, "{\"id\":4,\"score\":7,\"rank\":2}", true, "answered 200"},
        {302, "", true, "answered 302"},
        {404, "{\"error\":\"no such page\"}", true, "answered 404"},
        {0, "", true, "Could not establish connection"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        FakeBoard board;
        board.status = c.status;
        board.body = c.body;
        // Capture starts before the client is built and ends after its scope closes, so output
        // from its destructor is counted too.
        testing::internal::CaptureStderr();
        {
            app::LeaderboardClient client({"http://127.0.0.1:1", "ann"}, dir.File(""), board.Poster());
            client.Post("bytes");
            client.WaitIdle();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Outbox(dir).size(), c.kept ? 1u : 0u) << c.status << " " << c.body;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.status << " " << c.body << ": " << said;
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(LeaderboardClient, NothingOver64KBIsEverSent) {
    TempDir dir;
    FakeBoard board;
    // No client has run yet, so the folder is made by hand; opening the files would otherwise
    // fail. Each stream below is a temporary that closes at the end of its statement, leaving
    // complete files for the client to read.
    fs::create_directories(fs::path(dir.File("replays")) / "outbox");
    std::ofstream(fs::path(dir.File("replays")) / "outbox" / "huge.kdreplay", std::ios::binary)
        << std::string(64 * 1024 + 1, 'x');
    std::ofstream(fs::path(dir.File("replays")) / "outbox" / "small.kdreplay", std::ios::binary) << "bytes";
    testing::internal::CaptureStderr();
    {
        app::LeaderboardClient client({"http://board", "ann"}, dir.File(""), board.Poster());
        client.SendOutbox();
        client.WaitIdle();
        // The limit is 65536 bytes and this is 65537. It takes the other way in: the run comes
        // through Post, not from a file found at start.
        client.Post(std::string(64 * 1024 + 1, 'y'));  // a record run too long for any board
        client.WaitIdle();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(board.posts.size(), 1u);
    EXPECT_EQ(board.posts[0].second, "bytes");
    // Comparing the whole list also proves that the oversized run given to Post left no file
    // behind.
    EXPECT_EQ(Outbox(dir), std::vector<std::string>{"huge.kdreplay"}) << "set aside, not deleted";
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("huge.kdreplay is not sent to the leaderboard: it is over 64 KB"), std::string::npos) << said;
}

TEST(LeaderboardText, TheBoardAsTextAndTheAddresses) {
    std::string text, why;
    ASSERT_TRUE(app::FormatTop(
        "{\"period\":\"all\",\"runs\":[{\"rank\":1,\"id\":7,\"name\":\"Ann\",\"score\":12345,\"updates\":9,"
        "\"flags\":0,\"created\":1},{\"rank\":2,\"id\":3,\"name\":\"b\\u001b[2J\",\"score\":7,\"updates\":1,"
        "\"flags\":0,\"created\":1}]}",
        &text, &why))
        << why;
    EXPECT_EQ(text,
              "   #  name              score\n"
              "   1  Ann                12345\n"
              "   2  b\\x1b[2J               7\n");  // a control character from a board is shown, not sent
    ASSERT_TRUE(app::FormatTop("{\"runs\":[]}", &text, &why));
    EXPECT_EQ(text, "No runs on the board yet.\n");
    // Each input fails at a different depth: no text, no JSON, runs not an array, a row lacking
    // fields, a number beyond the range of a double, and deep unclosed nesting that must be
    // refused without exhausting the stack.
    for (const char* bad : {"", "<html>", "{\"runs\":{}}", "{\"runs\":[{\"rank\":1}]}", "{\"runs\":[1e999999]}",
                            "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}) {
        EXPECT_FALSE(app::FormatTop(bad, &text, &why)) << bad;
    }
    EXPECT_EQ(app::ErrorOf("{\"error\":\"truncated\"}"), "truncated");
    // A board may live under a path: /board/ is kept and api/v1 is joined to it with a single
    // slash.
    EXPECT_EQ(app::TopUrl("https://b.example/board/", 10), "https://b.example/board/api/v1/top?limit=10");
    // An address without a final slash gets one, and the characters - _ . pass through unescaped.
    EXPECT_EQ(app::PostUrl("http://h", "a-b_c.d"), "http://h/api/v1/runs?name=a-b_c.d");
}

TEST(LeaderboardSettings, BoardAndNameAreReadWrittenAndChecked) {
    std::string warnings;
    app::Settings s = app::ParseSettings("leaderboard=https://board.example:8443\nplayer_name=Ann Lee\n", &warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(s.leaderboard, "https://board.example:8443");
    EXPECT_EQ(s.playerName, "Ann Lee");
    EXPECT_EQ(app::ParseSettings(app::FormatSettings(s), &warnings).playerName, "Ann Lee");
    EXPECT_EQ(app::FormatSettings(app::Settings{}).find("leaderboard"), std::string::npos);  // nothing unless set
    for (const char* bad : {"leaderboard=ftp://x", "leaderboard=http://a b", "player_name=<script>",
                            "player_name=", "player_name=seventeen chars ab"}) {
        // The string is shared by all rounds, so a warning left from the previous value must not
        // satisfy the check.
        warnings.clear();
        app::Settings b = app::ParseSettings(std::string(bad) + "\n", &warnings);
        EXPECT_NE(warnings, "") << bad;
        // A refused value leaves its field empty, not partly filled or cut to fit.
        EXPECT_TRUE(b.leaderboard.empty() && b.playerName.empty()) << bad;
    }
}

}  // namespace
