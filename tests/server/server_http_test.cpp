// The API over a real socket on 127.0.0.1: what HTTP itself adds (routes, the body's bound,
// headers), with the stand-in verifier.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "server/http_server.h"
#include "tests/server/stand_in_verifier.h"
#include "tests/server/temp_db.h"

namespace {

class HttpTest : public testing::Test {
protected:
    HttpTest()
        : store_(server::OpenStore("sqlite:" + dir_.File("board.db"), 4)),
          pool_(server_test::StandInVerify, 2, 8),
          limiter_({0, 3}),
          service_(*store_, pool_, limiter_, server::SystemClocks(), 5000),
          http_(service_, {}) {
        port_ = http_.Bind("127.0.0.1", 0);
        thread_ = std::thread([this] { http_.Run(); });
    }
    ~HttpTest() override {
        http_.Stop();
        thread_.join();
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(10, 0);
        return c;
    }

    TempDir dir_;
    std::unique_ptr<server::Store> store_;
    server::VerifyPool pool_;
    server::RateLimiter limiter_;
    server::Service service_;
    server::HttpServer http_;
    int port_ = -1;
    std::thread thread_;
};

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
    auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(HttpTest, ALongBodyAnUnknownAddressAndAWrongMethodAreRefusedAsJson) {
    httplib::Client c = Client();
    auto big = c.Post("/api/v1/runs?name=ann", std::string(65 * 1024, 's'), "application/octet-stream");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    auto unknown = c.Get("/api/v2/top");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->get_header_value("Content-Type"), "application/json");
    auto wrong = c.Delete("/api/v1/runs/1");
    ASSERT_TRUE(wrong);
    EXPECT_GE(wrong->status, 400);
    auto name = c.Post("/api/v1/runs?name=%3Cscript%3E", "score=1", "application/octet-stream");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->status, 400);
    auto sql = c.Post("/api/v1/runs?name='%3B%20DROP%20TABLE%20runs%3B%20--", "score=1", "application/octet-stream");
    ASSERT_TRUE(sql);
    EXPECT_EQ(sql->status, 400);
    auto still = c.Post("/api/v1/runs?name=after", "score=3", "application/octet-stream");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->status, 201);
}

TEST(HttpGamePage, ThePageAtPlayIsToldThisServerIsItsBoard) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("web"));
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
    http.Stop();
    thread.join();
    ASSERT_TRUE(page && script && bare);
    EXPECT_NE(page->body.find("content=\"/\""), std::string::npos) << page->body;
    EXPECT_EQ(script->body, "// the game");
    EXPECT_EQ(bare->status, 302);

    std::ofstream(dir.File("web/index.html")) << "<html>some other page</html>";
    EXPECT_THROW(server::HttpServer(service, options), std::runtime_error);
}

}  // namespace
