// The SDL backend with a window on SDL's dummy video driver (no display needed): taps between
// two keyboard reads, a quick chord, and the frame on a screen that is no whole multiple of it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"

namespace {

constexpr uint32_t kColour = 0x3366CC;
// Shared by all the tests here. Paint shows whatever it holds at that moment, so a test that
// changes it puts kColour back.
std::vector<uint32_t> frame(480 * 360, kColour);

void Paint() { platform::ShowFrame(frame.data(), 480, 360); }

// Every message the backend has now, the paint included.
void Drain() {
    // The cap ends the loop even if the backend keeps producing messages.
    for (int i = 0; i < 1000 && platform::TakeMessage() != platform::Message::Empty; ++i) {
    }
}

// Pushing an event does not change SDL's own keyboard state, so to the backend the key looks
// already released. The window ID is 1 because SDL numbers its windows from 1 and the suite opens
// one.
void PushKeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.windowID = 1;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

class SdlWindowTest : public ::testing::Test {
protected:
    // One window serves the whole suite, so a test that goes fullscreen has to come back. The
    // driver is chosen before the window is created, since SDL reads the variable when its video
    // part starts.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::WindowParams params;
        params.className = "kippeldash";
        params.title = "Kippel Dash!!";
        params.width = 480;
        params.height = 360;
        params.onPaint = Paint;
        opened = platform::CreateMainWindow(params);
        Drain();
    }
    void SetUp() override {
        if (!opened) GTEST_SKIP() << "SDL's dummy video driver did not start: " << platform::LastError();
        uint8_t keys[256];
        platform::ReadKeyboard(keys);  // nothing latched from an earlier case
    }
    static bool opened;
};
bool SdlWindowTest::opened = false;

TEST_F(SdlWindowTest, AKeyTappedBetweenTwoReadsIsDownForOneRead) {
    // The event came and went before the read: the keyboard's state shows it up.
    PushKeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE);
    // Moves the event from SDL's queue into the backend, which must remember the tap until the
    // next keyboard read.
    Drain();
    uint8_t keys[256] = {};
    platform::ReadKeyboard(keys);
    EXPECT_NE(keys[vk::Space] & vk::DownBit, 0) << "the tap is seen";
    platform::ReadKeyboard(keys);
    EXPECT_EQ(keys[vk::Space] & vk::DownBit, 0) << "once";
}

TEST_F(SdlWindowTest, AQuickAltEnterKeepsItsAltForTheRead) {
    // No event for the Alt key itself is pushed; the modifier bits of the Return event are the
    // only sign of it.
    PushKeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    Drain();
    uint8_t keys[256] = {};
    platform::ReadKeyboard(keys);
    EXPECT_NE(keys[vk::Return] & vk::DownBit, 0);
    EXPECT_NE(keys[vk::Menu] & vk::DownBit, 0) << "Alt was let go before the read, and the chord still counts";
    EXPECT_EQ(keys[vk::Control] & vk::DownBit, 0);
}

TEST_F(SdlWindowTest, FullscreenOnAScreenThatIsNoWholeMultipleCentresTheLargestWholeScale) {
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    // On a 1024 x 768 screen, for example, both divisions give 2. The frame then covers 960 x 720,
    // with left = 32 and top = 24.
    const int scale = std::min(mode.w / 480, mode.h / 360);
    ASSERT_GE(scale, 1);
    ASSERT_TRUE(mode.w % 480 != 0 || mode.h % 360 != 0) << "the dummy screen is " << mode.w << " x " << mode.h;
    ASSERT_TRUE(platform::ToggleFullscreen());
    // The paint has to be handled before the surface is looked at.
    Drain();
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, mode.w);
    ASSERT_EQ(surface->h, mode.h);
    auto pixel = [surface](int x, int y) {
        // The pitch is in bytes and may exceed the width times four, so the row is found in bytes
        // before it is read as pixels. The mask drops the top byte, which carries no colour.
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    };
    const int left = (mode.w - 480 * scale) / 2;
    const int top = (mode.h - 360 * scale) / 2;
    EXPECT_EQ(pixel(left, top), kColour);
    EXPECT_EQ(pixel(left + 480 * scale - 1, top + 360 * scale - 1), kColour);
    EXPECT_EQ(pixel(left + 480 * scale / 2, top + 360 * scale / 2), kColour);
    // The reads at left - 1 and top - 1 below need a border on both sides; without one they would
    // fall outside the picture.
    ASSERT_GT(left, 0);
    ASSERT_GT(top, 0);
    EXPECT_EQ(pixel(left - 1, top), 0u) << "black beside the frame";
    EXPECT_EQ(pixel(left, top - 1), 0u) << "black above it";
    EXPECT_EQ(pixel(left + 480 * scale, top + 360 * scale - 1), 0u);
    EXPECT_EQ(pixel(left + 480 * scale - 1, top + 360 * scale), 0u);
    // The result is the new state, so false means the window is back for the next test.
    EXPECT_FALSE(platform::ToggleFullscreen());
    Drain();
}

// Every pixel scale times across and down, in the rows a frame changed and in those it kept,
// after a frame that changed only a few rows.
TEST_F(SdlWindowTest, OnlyTheChangedRowsAreRepeatedAndEveryRowShowsItsFrame) {
    ASSERT_TRUE(platform::ToggleFullscreen());
    // The multiplier is odd and there are fewer than 2^24 pixels, so no two get the same colour. A
    // row or column taken from the wrong place therefore shows.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    platform::Invalidate();
    Drain();
    for (int y = 100; y < 103; ++y) {
        for (int x = 0; x < 480; ++x) frame[static_cast<size_t>(y) * 480 + x] = 0x00FF00u + static_cast<uint32_t>(x);
    }
    platform::Invalidate();
    Drain();
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
    ASSERT_NE(surface, nullptr);
    const int scale = std::min(surface->w / 480, surface->h / 360);
    const int left = (surface->w - 480 * scale) / 2;
    const int top = (surface->h - 360 * scale) / 2;
    // Counted rather than expected pixel by pixel, so a broken blit gives one failure and not
    // thousands.
    int wrong = 0;
    // The first and last rows, both edges of the changed band (100 and 102), and its unchanged
    // neighbours 99 and 103.
    for (const int y : {0, 99, 100, 102, 103, 359}) {
        for (int k = 0; k < scale; ++k) {
            // Frame row y fills the surface rows from top + y * scale on. With scale 2 and top 24,
            // row 100 is on rows 224 and 225.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                               static_cast<size_t>(top + y * scale + k) * surface->pitch);
            for (int x = 0; x < 480 * scale; ++x) {
                if ((row[left + x] & 0xFFFFFF) != frame[static_cast<size_t>(y) * 480 + x / scale]) ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    frame.assign(frame.size(), kColour);
    EXPECT_FALSE(platform::ToggleFullscreen());
    Drain();
}

}  // namespace
