#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/pixel_repeat.h"

namespace {

// Every scale the screens ask for, at widths that leave every remainder of the four-pixel
// steps: each pixel scale times in order, and not a pixel written past the row.
TEST(PixelRepeatTest, EachPixelRepeatedInPlaceAndNothingPastTheRow) {
    constexpr uint32_t kGuard = 0xDEADBEEF;
    for (int32_t scale = 1; scale <= 9; ++scale) {
        for (const int32_t width : {1, 2, 3, 4, 5, 7, 8, 481}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", width " << width);
            std::vector<uint32_t> from(static_cast<size_t>(width));
            for (int32_t x = 0; x < width; ++x) from[x] = 0x00010203u * static_cast<uint32_t>(x + 1);
            std::vector<uint32_t> to(static_cast<size_t>(width * scale) + 8, kGuard);
            pixel_repeat::RepeatRow(from.data(), width, scale, to.data());
            std::vector<uint32_t> expected;
            for (int32_t x = 0; x < width; ++x) expected.insert(expected.end(), scale, from[x]);
            expected.insert(expected.end(), 8, kGuard);
            ASSERT_EQ(to, expected);
        }
    }
}

// A repeated row is told from the row it came from, and a change in any one pixel (the
// first, one inside a test's sixteen, the last past them) is seen.
TEST(PixelRepeatTest, ARepeatedRowIsToldFromAnyOnePixelChanged) {
    for (const int32_t scale : {1, 2, 3, 6}) {
        for (const int32_t width : {1, 15, 16, 17, 480}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", width " << width);
            std::vector<uint32_t> from(static_cast<size_t>(width));
            for (int32_t x = 0; x < width; ++x) from[x] = 0x00030507u * static_cast<uint32_t>(x + 1);
            std::vector<uint32_t> to(static_cast<size_t>(width * scale));
            pixel_repeat::RepeatRow(from.data(), width, scale, to.data());
            EXPECT_TRUE(pixel_repeat::Repeats(to.data(), from.data(), width, scale));
            for (const int32_t x : {0, width / 2, width - 1}) {
                std::vector<uint32_t> changed = from;
                changed[static_cast<size_t>(x)] ^= 0x00000100u;
                EXPECT_FALSE(pixel_repeat::Repeats(to.data(), changed.data(), width, scale)) << "pixel " << x;
            }
        }
    }
}

}  // namespace
