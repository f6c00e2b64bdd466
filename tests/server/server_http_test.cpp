// The API over a real socket on 127.0.0.1: what HTTP itself adds (routes, the body's bound,
// headers), with the stand-in verifier.
#include <gtest/gtest.h>

#include <httplib.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "server/http_server.h"
#include "tests/server/stand_in_verifier.h"
#include "tests/server/temp_db.h"

namespace {

class HttpTest : public testing::Test {
protected:
    // The limiter's first number is posts a minute, and 0 leaves them unlimited, so a test may
    // post as often as it likes from 127.0.0.1.
    HttpTest()
        : store_(server::OpenStore("sqlite:" + dir_.File("board.db"), 4)),
          pool_(server_test::StandInVerify, 2, 8),
          limiter_({0, 3}),
          service_(*store_, pool_, limiter_, server::SystemClocks(), 5000),
          http_(service_, {}) {
        // Port 0 lets the system choose a free port, and Bind gives back the one chosen. It comes
        // before the thread starts, so port_ is settled before a test or Run can need it.
        port_ = http_.Bind("127.0.0.1", 0);
        thread_ = std::thread([this] { http_.Run(); });
    }
    // Run has to return before the members it works on are destroyed, and a std::thread destroyed
    // while still joinable ends the whole program.
    ~HttpTest() override {
        http_.Stop();
        thread_.join();
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", port_);
        // Ten seconds is longer than the 5000 ms the service waits for a check, so a late check
        // shows up as the server's answer and not as a client timeout.
        c.set_read_timeout(10, 0);
        return c;
    }

    // The order matters: each member is built from those above it (the store's path from dir_, the
    // service from store, pool and limiter, the server from the service), and they are destroyed
    // in reverse.
    TempDir dir_;
    std::unique_ptr<server::Store> store_;
    server::VerifyPool pool_;
    server::RateLimiter limiter_;
    server::Service service_;
    server::HttpServer http_;
    int port_ = -1;
    std::thread thread_;
};

// The query claims 999999 while the replay says 42. The answer, the board and the stored bytes
// must all follow the replay.
TEST_F(HttpTest, APostIsScoredByTheServerWhateverItClaims) {
    ASSERT_GT(port_, 0);
    httplib::Client c = Client();
    auto r = c.Post("/api/v1/runs?name=ann&score=999999", "score=42", "application/octet-stream");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201);
    EXPECT_EQ(r->body, "{\"id\":1,\"score\":42,\"updates\":126,\"rank\":1}");
    EXPECT_EQ(r->get_header_value("Location"), "/api/v1/runs/1");
    auto top = c.Get("/api/v1/top?limit=5");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
    EXPECT_NE(top->body.find("\"score\":42"), std::string::npos);
    EXPECT_EQ(top->get_header_value("Access-Control-Allow-Origin"), "*");
    auto bytes = c.Get("/api/v1/runs/1/replay");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->body, "score=42");
    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<td>ann</td>"), std::string::npos);
    EXPECT_NE(page->body.find("<a href=\"/?period=daily\">Daily run "), std::string::npos) << "today's daily board beside the others";
    // The daily board: an ordinary run is not on it; a bad date is 400 (the service's cases do the rest).
    auto daily = c.Get("/api/v1/daily?limit=5");
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->status, 200);
    // The answer carries today's date from the system clock, so only its last 10 characters, the
    // empty list of runs, are compared.
    EXPECT_EQ(daily->body.substr(daily->body.size() - 10), "\"runs\":[]}") << daily->body;
    EXPECT_EQ(daily->get_header_value("Access-Control-Allow-Origin"), "*");
    auto badDate = c.Get("/api/v1/daily?date=2027-13-01");
    ASSERT_TRUE(badDate);
    EXPECT_EQ(badDate->status, 400);
    auto dailyPage = c.Get("/?period=daily");
    ASSERT_TRUE(dailyPage);
    EXPECT_NE(dailyPage->body.find("<strong>Daily run "), std::string::npos);
    EXPECT_NE(dailyPage->body.find("No runs yet."), std::string::npos);
    auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(HttpTest, ALongBodyAnUnknownAddressAndAWrongMethodAreRefusedAsJson) {
    httplib::Client c = Client();
    // 65 * 1024 = 66560 bytes, just past the bound of 65536.
    auto big = c.Post("/api/v1/runs?name=ann", std::string(65 * 1024, 's'), "application/octet-stream");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    auto unknown = c.Get("/api/v2/top");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->get_header_value("Content-Type"), "application/json");
    // Any refusal will do here: the test does not fix which 4xx or 5xx a wrong method gets.
    auto wrong = c.Delete("/api/v1/runs/1");
    ASSERT_TRUE(wrong);
    EXPECT_GE(wrong->status, 400);
    // %3C and %3E decode to angle brackets, so the service sees a script tag as the name.
    auto name = c.Post("/api/v1/runs?name=%3Cscript%3E", "score=1", "application/octet-stream");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->status, 400);
    // Decodes to a quote, a semicolon and a DROP TABLE statement. The post named "after" below
    // then shows that the table still takes runs.
    auto sql = c.Post("/api/v1/runs?name='%3B%20DROP%20TABLE%20runs%3B%20--", "score=1", "application/octet-stream");
    ASSERT_TRUE(sql);
    EXPECT_EQ(sql->status, 400);
    auto still = c.Post("/api/v1/runs?name=after", "score=3", "application/octet-stream");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->status, 201);
}

// A server with options of a test's own, and raw connections to it, for what a client library
// would not send: broken, slow and oversized requests.
class Served {
public:
    // The options are taken by value, so setting onRequest here leaves the caller's copy alone.
    // The server is made in the body, not in the initializer list, because it needs the options
    // with that callback already in them.
    explicit Served(server::HttpOptions options, server::RateLimits limits = {0, 3})
        : store_(server::OpenStore("sqlite:" + dir_.File("board.db"), 4)),
          pool_(server_test::StandInVerify, 2, 8),
          limiter_(limits),
          service_(*store_, pool_, limiter_, server::SystemClocks(), 5000) {
        options.onRequest = [this](const server::RequestRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(std::string(r.method) + " " + std::to_string(r.status) + " " + std::string(r.client));
        };
        http_ = std::make_unique<server::HttpServer>(service_, options);
        port_ = http_->Bind("127.0.0.1", 0);
        thread_ = std::thread([this] { http_->Run(); });
    }
    ~Served() {
        http_->Stop();
        // The drain test joins the thread itself, and joining a second time would throw.
        if (thread_.joinable()) thread_.join();
    }
    int Port() const { return port_; }
    server::HttpServer& Http() { return *http_; }
    std::thread& Thread() { return thread_; }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    // A raw connection: what it was sent and what came back.
    struct Raw {
        // Each connection has its own io_context, so its handlers run only inside Exchange. It is
        // declared before the socket because the socket must be destroyed first.
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket{io};
        // Stays true once set: later calls to Exchange on this connection start no more reads.
        bool closed = false;  // by the server
    };
    std::unique_ptr<Raw> Connect() const {
        auto raw = std::make_unique<Raw>();
        boost::system::error_code ec;
        raw->socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)}, ec);
        EXPECT_FALSE(ec) << ec.message();
        return raw;
    }
    // Sends text (what goes: a server that has answered may stop reading) while reading, until
    // the server closes or timeoutMs pass; what was read.
    static std::string Exchange(Raw& raw, const std::string& text, int timeoutMs = 5000) {
        std::string got;
        char buffer[4096];
        // The last call left the context stopped, and a stopped context would return from run_for
        // at once.
        raw.io.restart();
        // The write's result is ignored: a server that refuses early may close before taking
        // everything, and what counts is what is read back.
        if (!text.empty()) boost::asio::async_write(raw.socket, boost::asio::buffer(text), [](auto, auto) {});
        // Each finished read starts the next, so only one is ever pending and the buffer is never
        // shared. It is a std::function so that the inner handler can call it by name.
        std::function<void()> more = [&] {
            raw.socket.async_read_some(boost::asio::buffer(buffer), [&](boost::system::error_code ec, size_t n) {
                if (ec) {
                    // operation_aborted comes from the cancel below, on this side. Any other
                    // error, an end of stream or a reset, counts as the server closing.
                    if (ec != boost::asio::error::operation_aborted) raw.closed = true;
                    // Ends run_for now, even if part of the write is still pending.
                    raw.io.stop();
                    return;
                }
                got.append(buffer, n);
                more();
            });
        };
        if (!raw.closed) more();
        raw.io.run_for(std::chrono::milliseconds(timeoutMs));
        boost::system::error_code ignored;
        raw.socket.cancel(ignored);
        // run_for may have left the context stopped. Without the restart, run would do nothing,
        // and the cancelled handlers would wait for the next Exchange, when the buffer and strings
        // they refer to are gone.
        raw.io.restart();
        raw.io.run();  // the cancelled handlers, before what they write to goes
        return got;
    }
    // One request on a connection of its own, closed after its answer: the answer's status
    // line, or "" for none.
    std::string StatusOf(std::string request, int timeoutMs = 5000) const {
        size_t line = request.find("\r\n");
        // Goes right after the request line, ahead of the caller's headers, so it works whatever
        // headers or body follow. Text without a line end is sent as it is.
        if (line != std::string::npos) request.insert(line + 2, "Connection: close\r\n");
        std::unique_ptr<Raw> raw = Connect();
        std::string got = Exchange(*raw, request, timeoutMs);
        return got.substr(0, got.find("\r\n"));
    }

private:
    TempDir dir_;
    std::unique_ptr<server::Store> store_;
    server::VerifyPool pool_;
    server::RateLimiter limiter_;
    server::Service service_;
    std::unique_ptr<server::HttpServer> http_;
    int port_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> seen_;
};

// A chunked body that decodes to the given number of bytes: "score=1" padded with x, in chunks of
// 1000. Sizes are in hex: 71680 bytes make 71 chunks marked 3e8 and a last one of 680 marked 2a8,
// then the zero chunk that ends the body.
std::string Chunked(size_t bytes) {
    std::string body = "score=1";
    body.resize(bytes, 'x');
    std::string out;
    for (size_t at = 0; at < body.size(); at += 1000) {
        std::string part = body.substr(at, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST(HttpLimits, ABodyPast64KBIsRefusedByAnyEncodingAndAFormBodyUnderItIsARun) {
    Served s({});
    const std::string post = "POST /api/v1/runs?name=ann HTTP/1.1\r\nHost: x\r\n";
    std::string sixty = "score=7";
    // 61440 bytes, under the bound of 65536.
    sixty.resize(60 * 1024, 'x');
    // The form type, as curl --data-binary sends it, is no reason to refuse a replay.
    EXPECT_EQ(s.StatusOf(post + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                         std::to_string(sixty.size()) + "\r\n\r\n" + sixty),
              "HTTP/1.1 201 Created");
    // 70 KB announced: refused before a byte of it is read.
    EXPECT_EQ(s.StatusOf(post + "Content-Length: 71680\r\n\r\n", 2000), "HTTP/1.1 413 Payload Too Large");
    // Chunked: refused once 64 KB have come, however much more there would be.
    EXPECT_EQ(s.StatusOf(post + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(70 * 1024)),
              "HTTP/1.1 413 Payload Too Large");
    // The same encoding under the bound is a run, so the refusal above is for size and not for
    // chunking.
    EXPECT_EQ(s.StatusOf(post + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(2000)), "HTTP/1.1 201 Created");
    auto endless = s.Connect();  // a body that never ends: its 413 comes while it is still being sent
    // Cut at 1024000 bytes, short of the full encoding, so the closing zero chunk is never sent.
    std::string got = Served::Exchange(*endless, post + "Transfer-Encoding: chunked\r\n\r\n" +
                                                     Chunked(1024 * 1024).substr(0, 1000 * 1024));
    EXPECT_EQ(got.substr(0, got.find("\r\n")), "HTTP/1.1 413 Payload Too Large");
}

TEST(HttpLimits, HeadersPastTheirBytesOrLinesGet431) {
    Served s({});
    EXPECT_EQ(s.StatusOf("GET /api/v1/top HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n"),
              "HTTP/1.1 431 Request Header Fields Too Large");
    std::string many = "GET /api/v1/top HTTP/1.1\r\nHost: x\r\n";
    // A hundred short lines come to under 1 KB, so only their number can be what is refused.
    for (int i = 0; i < 100; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(s.StatusOf(many + "\r\n"), "HTTP/1.1 431 Request Header Fields Too Large");
    // An ordinary request still passes, and text that is not HTTP gets 400, not 431.
    EXPECT_EQ(s.StatusOf("GET /api/v1/top HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK");
    EXPECT_EQ(s.StatusOf("what is this\r\n\r\n"), "HTTP/1.1 400 Bad Request");
}

TEST(HttpLimits, ASlowRequestAndAnIdleConnectionAreClosedInTheirTime) {
    server::HttpOptions o;
    o.requestMs = 300;
    o.idleMs = 300;
    Served s(o);
    auto time = [](auto&& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    };
    auto slow = s.Connect();
    // Headers that never end, a line at a time: closed at the request's deadline, not the line's.
    auto ms = time([&] {
        Served::Exchange(*slow, "GET /api/v1/top HTTP/1.1\r\n", 0);
        // A line goes out about every 100 ms, so a 300 ms timer restarted by each line would never
        // run out, and all 20 rounds would take some 2000 ms. The 1500 ms bound below tells the
        // two apart.
        for (int i = 0; i < 20 && !slow->closed; ++i) Served::Exchange(*slow, "X-" + std::to_string(i) + ": 1\r\n", 100);
    });
    EXPECT_TRUE(slow->closed);
    EXPECT_LT(ms, 1500);
    auto idle = s.Connect();
    std::string got;
    // No Connection: close here, so the server keeps the connection after answering. Exchange
    // returns when the server closes it, which makes ms the answer plus the idle time.
    ms = time([&] { got = Served::Exchange(*idle, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 3000); });
    EXPECT_EQ(got.substr(0, got.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_TRUE(idle->closed);  // kept for the idle time, then closed
    EXPECT_LT(ms, 1500);
}

TEST(HttpLimits, ConnectionsFromOneAddressAreCappedAndAPortInUseIsRefused) {
    server::HttpOptions o;
    o.connectionsPerAddress = 2;
    Served s(o);
    auto a = s.Connect(), b = s.Connect();
    // A connect can succeed before the server has accepted it. An unfinished request also keeps
    // both connections open, so together they fill the cap of 2.
    Served::Exchange(*a, "GET", 100);  // both surely accepted
    Served::Exchange(*b, "GET", 100);
    EXPECT_EQ(s.StatusOf("GET /healthz HTTP/1.1\r\n\r\n"), "HTTP/1.1 503 Service Unavailable");
    // Destroying a Raw closes its socket, which frees its place under the cap once the server
    // notices.
    a.reset();
    b.reset();
    std::string status;
    for (int i = 0; i < 50 && status != "HTTP/1.1 200 OK"; ++i) {  // once the server has seen them go
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = s.StatusOf("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    EXPECT_EQ(status, "HTTP/1.1 200 OK");

    auto store = server::OpenStore("sqlite::memory:", 1);
    server::VerifyPool pool(server_test::StandInVerify, 1, 1);
    server::RateLimiter limiter({0, 1});
    server::Service service(*store, pool, limiter, server::SystemClocks(), 1000);
    server::HttpServer second(service, {});
    std::string error;
    // The first server still listens on this port, so the bind must fail: -1 for the port, and the
    // address in the error text.
    EXPECT_EQ(second.Bind("127.0.0.1", s.Port(), &error), -1);
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(s.Port())), std::string::npos) << error;
    // An IPv6 address goes in brackets, so its own colons cannot be confused with the one before
    // the port.
    EXPECT_EQ(server::HostPort("::1", 8080), "[::1]:8080");
}

TEST(HttpProxies, ThePosterIsTheHopTheTrustedProxySawAndAnyoneElsesHeaderIsIgnored) {
    // The headers are left open so that each case can add its X-Forwarded-For. Content-Length is
    // fixed at 7, so each body must be as long as "score=1".
    const std::string post = "POST /api/v1/runs?name=ann HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n";
    {
        // Six a minute with a burst of 1: a second post at once from the same poster gets 429,
        // which shows whom the server took for the poster.
        Served s({}, {6, 1});  // 127.0.0.1 trusted by no one
        EXPECT_EQ(s.StatusOf(post + "X-Forwarded-For: 1.1.1.1\r\n\r\nscore=1"), "HTTP/1.1 201 Created");
        EXPECT_EQ(s.StatusOf(post + "X-Forwarded-For: 2.2.2.2\r\n\r\nscore=2"), "HTTP/1.1 429 Too Many Requests");
        EXPECT_EQ(s.Seen().back(), "POST 429 127.0.0.1");
    }
    server::HttpOptions o;
    o.trustedProxies.resize(1);
    ASSERT_TRUE(server::ParseCidr("127.0.0.0/8", &o.trustedProxies[0]));
    Served s(o, {6, 1});
    EXPECT_EQ(s.StatusOf(post + "X-Forwarded-For: 9.9.9.9, 1.1.1.1\r\n\r\nscore=1"), "HTTP/1.1 201 Created");
    // The client wrote its own first line; the proxy's is the last, and its hop the poster.
    EXPECT_EQ(s.StatusOf(post + "X-Forwarded-For: 3.3.3.3\r\nX-Forwarded-For: 1.1.1.1\r\n\r\nscore=2"),
              "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(s.StatusOf(post + "X-Forwarded-For: 1.1.1.1, 2.2.2.2, 127.0.0.5\r\n\r\nscore=3"),
              "HTTP/1.1 201 Created");
    std::vector<std::string> seen = s.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "POST 201 1.1.1.1");
    EXPECT_EQ(seen[1], "POST 429 1.1.1.1");
    EXPECT_EQ(seen[2], "POST 201 2.2.2.2");
}

TEST(HttpDrain, ADrainAnswersWhatIsOwedAndRunReturns) {
    Served s({});
    auto kept = s.Connect();
    // The 300 ms only bound the wait for the answer. The server keeps the connection open, so it
    // is idle when the drain starts.
    EXPECT_EQ(Served::Exchange(*kept, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 300).substr(0, 15),
              "HTTP/1.1 200 OK");
    auto t0 = std::chrono::steady_clock::now();
    s.Http().Drain(5000);
    // The idle kept connection is closed at once, and with it the last: Run returns.
    EXPECT_EQ(Served::Exchange(*kept, "", 3000), "");
    EXPECT_TRUE(kept->closed);
    // Joined here because the test is that Run returns by itself, before the destructor calls
    // Stop.
    s.Thread().join();
    // Under the 5000 ms given to Drain, so the drain ended because no connection was left and not
    // because its time ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST(HttpGamePage, ThePageAtPlayIsToldThisServerIsItsBoard) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("web"));
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the server is made.
    std::ofstream(dir.File("web/index.html")) << "<head><meta name=\"kippeldash-leaderboard\" content=\"\"></head>";
    std::ofstream(dir.File("web/kippeldash.js")) << "// the game";
    auto store = server::OpenStore("sqlite:" + dir.File("board.db"), 1);
    server::VerifyPool pool(server_test::StandInVerify, 1, 1);
    server::RateLimiter limiter({0, 1});
    server::Service service(*store, pool, limiter, server::SystemClocks(), 1000);
    server::HttpOptions options;
    options.webDir = dir.File("web");
    server::HttpServer http(service, options);
    int port = http.Bind("127.0.0.1", 0);
    std::thread thread([&] { http.Run(); });
    httplib::Client c("127.0.0.1", port);
    auto page = c.Get("/play/");
    auto script = c.Get("/play/kippeldash.js");
    auto bare = c.Get("/play");
    // Stopped and joined before the first ASSERT: a failing ASSERT returns from the test, and the
    // still joinable thread would then end the program.
    http.Stop();
    thread.join();
    ASSERT_TRUE(page && script && bare);
    // The page on disk has an empty content. The server fills in "/", its own root, as the
    // leaderboard's address, while the script is served unchanged.
    EXPECT_NE(page->body.find("content=\"/\""), std::string::npos) << page->body;
    EXPECT_EQ(script->body, "// the game");
    EXPECT_EQ(bare->status, 302);

    // A page without the leaderboard tag leaves nowhere to put the address, and the constructor
    // throws, before any Bind or Run.
    std::ofstream(dir.File("web/index.html")) << "<html>some other page</html>";
    EXPECT_THROW(server::HttpServer(service, options), std::runtime_error);
}

}  // namespace
