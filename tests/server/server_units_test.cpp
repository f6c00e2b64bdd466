// The server's pieces that need no database: names, rate limits, escaping, options.
#include <gtest/gtest.h>

#include "parse/player_name.h"
#include "server/options.h"
#include "server/rate_limiter.h"
#include "server/service.h"
#include "server/text.h"

namespace {

TEST(ServerNames, KeepsPlainNamesAndRefusesTheRest) {
    struct Case {
        const char* raw;
        const char* clean;  // nullptr: refused
    };
    const Case cases[] = {
        {"Ann", "Ann"},
        {"  Ann Lee  ", "Ann Lee"},
        {"a-b_c.d 09", "a-b_c.d 09"},
        {"0123456789abcdef", "0123456789abcdef"},
        {"  0123456789abcdef  ", "0123456789abcdef"},  // 16 once trimmed
        {"0123456789abcdefg", nullptr},               // 17
        {"", nullptr},
        {"    ", nullptr},
        {"<script>", nullptr},
        {"'; DROP TABLE runs; --", nullptr},
        {"tab\there", nullptr},
        {"new\nline", nullptr},
        {"J\xc3\xbcrgen", nullptr},  // letters beyond ASCII are not on the list
    };
    for (const Case& c : cases) {
        std::string name = "unchanged";
        bool ok = parse::CleanPlayerName(c.raw, &name);
        EXPECT_EQ(ok, c.clean != nullptr) << c.raw;
        EXPECT_EQ(name, c.clean ? c.clean : "unchanged") << c.raw;
    }
    std::string name;
    EXPECT_FALSE(parse::CleanPlayerName(std::string("ab\0cd", 5), &name));
}

TEST(ServerRateLimits, BurstOfThreeThenOneEveryTenSecondsAndNeverSevenInAMinute) {
    server::RateLimiter limiter({6, 3});
    const int64_t s = 1000;
    // Three at once, then the fourth waits the ten seconds a token takes.
    EXPECT_EQ(limiter.Admit("a", 0), 0u);
    EXPECT_EQ(limiter.Admit("a", 0), 0u);
    EXPECT_EQ(limiter.Admit("a", 0), 0u);
    EXPECT_EQ(limiter.Admit("a", 0), 10u);
    EXPECT_EQ(limiter.Admit("a", 9 * s), 1u);
    // Another address has its own bucket.
    EXPECT_EQ(limiter.Admit("b", 9 * s), 0u);
    // One every ten seconds goes through: the 4th, 5th and 6th of the minute.
    EXPECT_EQ(limiter.Admit("a", 10 * s), 0u);
    EXPECT_EQ(limiter.Admit("a", 20 * s), 0u);
    EXPECT_EQ(limiter.Admit("a", 30 * s), 0u);
    // The bucket refills, but a seventh post within the minute of the first waits for it to pass.
    EXPECT_EQ(limiter.Admit("a", 55 * s), 5u);
    EXPECT_EQ(limiter.Admit("a", 60 * s), 0u);
}

TEST(ServerRateLimits, ZeroPerMinuteIsNoLimitAndIdleAddressesAreForgotten) {
    server::RateLimiter open({0, 3});
    for (int i = 0; i < 100; ++i) EXPECT_EQ(open.Admit("a", 0), 0u);

    server::RateLimiter limiter({6, 3});
    for (int i = 0; i < 5000; ++i) limiter.Admit("addr" + std::to_string(i), 0);
    EXPECT_EQ(limiter.TrackedAddresses(), 5000u);
    for (int i = 0; i < 5000; ++i) limiter.Admit("later", 120 * 1000);
    EXPECT_LT(limiter.TrackedAddresses(), 100u);  // memory stays bounded under a spread of addresses
}

TEST(ServerText, EscapesEverythingThatCouldBreakOutOfItsPlace) {
    EXPECT_EQ(server::HtmlEscape("<script>alert('x')&\"</script>"),
              "&lt;script&gt;alert(&#39;x&#39;)&amp;&quot;&lt;/script&gt;");
    EXPECT_EQ(server::JsonString("a\"b\\c\n<\x01\xff"), "\"a\\\"b\\\\c\\u000a\\u003c\\u0001\\u00ff\"");
    EXPECT_EQ(server::UtcTime(0), "1970-01-01 00:00");
    EXPECT_EQ(server::UtcTime(1798053600), "2026-12-23 19:20");
    EXPECT_EQ(server::UtcTime(4102444799), "2099-12-31 23:59");
    EXPECT_EQ(server::UtcTime(951782400), "2000-02-29 00:00");
}

TEST(ServerOptions, ReadsEachOptionAndRefusesBadOnes) {
    server::Options o;
    std::string error;
    ASSERT_TRUE(server::ParseOptions({"--listen", "[::1]:0", "--db=postgresql://board", "--workers", "4",
                                      "--posts-per-minute", "0", "--behind-proxy"},
                                     &o, &error))
        << error;
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.db, "postgresql://board");
    EXPECT_EQ(o.workers, 4u);
    EXPECT_EQ(o.limits.perMinute, 0u);
    EXPECT_TRUE(o.behindProxy);
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--listen", "8080"}, {"--listen", "host:99999"}, {"--workers", "0"}, {"--workers"}, {"--what"},
             // A leading zero, refused as everywhere else (parse/whole_number.h).
             {"--workers", "04"}, {"--listen", "127.0.0.1:08080"}, {"--posts-per-minute", "00"}, {"--burst", "+3"}}) {
        server::Options ignored;
        EXPECT_FALSE(server::ParseOptions(bad, &ignored, &error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
