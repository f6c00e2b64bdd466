/*
 * Checks how a high score becomes stored bytes and comes back. The value is written as four bytes,
 * lowest first, and a 0x0A among them is stored as 0x0D 0x0A, so the result is four to eight bytes
 * long. Decoding also takes a previous value, whose bytes stay wherever the stored ones run out.
 * The tests compare known bytes in both directions, then round-trip mixes of awkward bytes, then
 * decode input of the wrong length.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "record/high_score.h"

namespace {

// Built from a list because a string literal would end at its first zero byte.
std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

TEST(HighScoreEncoding, WorkedExamplesRoundTrip) {
    struct Case {
        uint32_t value;
        std::string stored;
    };
    const Case cases[] = {
        {12345, Bytes({0x39, 0x30, 0x00, 0x00})},
        {68140, Bytes({0x2C, 0x0D, 0x0A, 0x01, 0x00})},
        {2573, Bytes({0x0D, 0x0D, 0x0A, 0x00, 0x00})},
        {168430090, Bytes({0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A})},
        {10, Bytes({0x0D, 0x0A, 0x00, 0x00, 0x00})},
        {13, Bytes({0x0D, 0x00, 0x00, 0x00})},
        {0, Bytes({0, 0, 0, 0})},
        {0xFFFFFFFFu, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {0x0A0D0A0Du, Bytes({0x0D, 0x0D, 0x0A, 0x0D, 0x0D, 0x0A})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store::EncodeHighScore(c.value), c.stored) << c.value;
        // The previous value differs from the expected one in each case, so a decoder that leaves
        // the value alone fails.
        EXPECT_EQ(store::DecodeHighScore(c.stored, 0x77777777u), c.value) << c.value;
    }
}

TEST(HighScoreEncoding, EveryMixOfLineEndBytesRoundTrips) {
    // Each value byte drawn from the bytes that matter: 0x0A, 0x0D, their neighbours, 0, 0xFF.
    const uint8_t interesting[] = {0x00, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF};
    for (uint8_t a : interesting)
        for (uint8_t b : interesting)
            for (uint8_t c : interesting)
                for (uint8_t d : interesting) {
                    // The top byte is widened before the shift, since 0xFF shifted by 24 does not
                    // fit a signed int.
                    const uint32_t v = a | (b << 8) | (c << 16) | (uint32_t{d} << 24);
                    ASSERT_EQ(store::DecodeHighScore(store::EncodeHighScore(v), 0), v) << std::hex << v;
                }
}

TEST(HighScoreEncoding, ShortAndOddFilesReplaceOnlyTheBytesTheyYield) {
    struct Case {
        std::string stored;
        uint32_t before, after;
    };
    // In the second row the pair yields one byte, 0x0A, which replaces only the lowest: 0x78 goes
    // and 0x123456 stays. In the last, three 0x0D stand for themselves and the fourth joins the
    // 0x0A.
    const Case cases[] = {
        {Bytes({0x0D, 0x0A}), 0, 10},
        {Bytes({0x0D, 0x0A}), 0x12345678, 0x1234560A},
        {Bytes({0x41, 0x42, 0x0D}), 0x11111111, 0x110D4241},  // a final 0x0D is a value byte
        {"", 0xDEADBEEF, 0xDEADBEEF},
        {Bytes({0x39, 0x30, 0x00, 0x00, 0x41, 0x42}), 7, 12345},  // bytes past the fourth are ignored
        {Bytes({0x0D, 0x0D, 0x0D, 0x0D, 0x0A}), 0, 0x0A0D0D0D},
    };
    for (const Case& c : cases) EXPECT_EQ(store::DecodeHighScore(c.stored, c.before), c.after) << std::hex << c.before;
}

}  // namespace
