// The shell's overlays over a finished frame: the paused dimming and lettering, then the volume
// bar, drawn on a copy in that order whatever was pressed first, on a window that lends its
// memory (where a copy shown is written into the memory the next frame is drawn over).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/paused_frame.h"
#include "app/sound_out.h"
#include "tests/fake_platform.h"
#include "tests/scene_support.h"

namespace {

std::map<int, std::vector<int>> held;  // read number to the keys held at it
int reads = 0;
gfx::Bitmap lastDrawn;  // what the scene drew last

// A game whose every frame differs in every row: a band of another frame shows.
class StripeScene : public scene::Scene {
public:
    explicit StripeScene(gfx::Bitmap& surface) : surface_(surface) {}
    scene::SceneResult Update(const scene::KeySnapshot&) override {
        ++updates_;
        return scene::kStay;
    }
    void Draw() override {
        gfx::Bitmap& surface = surface_;
        for (int32_t y = 0; y < surface.height; ++y) {
            for (int32_t x = 0; x < surface.width; ++x) {
                surface.at(x, y) = static_cast<uint32_t>((updates_ * 37 + y * 3 + x) & 0xFF) * 0x010101u;
            }
        }
        lastDrawn = surface;
    }
    bool Pausable() const override { return true; }

private:
    gfx::Bitmap& surface_;
    uint32_t updates_ = 0;
};

struct Shown {
    std::vector<uint32_t> frame;  // the last frame shown
    gfx::Bitmap finished;         // the scene's last drawing before it
};

Shown RunWith(std::map<int, std::vector<int>> keys) {
    fake::Reset();
    fake::state().lendsMemory = true;
    held = std::move(keys);
    reads = 0;
    fake::state().keyboard = [](uint8_t* k) {
        ++reads;
        for (int key : held[reads]) k[key] = vk::DownBit;
        if (reads == 12) platform::PostQuit();
    };
    app::Settings settings;
    app::SoundOut sound(settings);
    EXPECT_EQ(app::Run([](scene::SceneResult, gfx::Bitmap& surface) { return std::make_unique<StripeScene>(surface); }, settings, {}, nullptr, &sound),
              0);
    return {fake::state().lastFrame, lastDrawn};
}

// Where the bar sits: the top right corner.
bool InBar(int32_t x, int32_t y) { return x >= 404 && x < 472 && y >= 8 && y < 26; }

TEST(ShellOverlaysTest, VolumeThenPauseAndPauseThenVolumeGiveTheDimmedLetteredFrameWithTheBar) {
    fixture::UseGamePictures();
    const Shown volumeFirst = RunWith({{3, {vk::OemMinus}}, {6, {vk::LetterP}}});
    const Shown pauseFirst = RunWith({{3, {vk::LetterP}}, {6, {vk::OemMinus}}});
    for (const Shown* shown : {&volumeFirst, &pauseFirst}) {
        const char* order = shown == &volumeFirst ? "- then P" : "P then -";
        gfx::Bitmap expected = shown->finished;
        app::ShowPaused(expected, &fixture::Services().pictures);
        ASSERT_EQ(shown->frame.size(), expected.pixels.size()) << order;
        int wrong = 0;
        int bar = 0;
        for (int32_t y = 0; y < 360; ++y) {
            for (int32_t x = 0; x < 480; ++x) {
                const uint32_t pixel = shown->frame[static_cast<size_t>(y) * 480 + x];
                if (InBar(x, y)) {
                    bar += pixel != expected.at(x, y);
                } else {
                    wrong += pixel != expected.at(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << order << ": pixels outside the bar that are not the paused frame";
        EXPECT_GT(bar, 68 * 18 / 2) << order << ": the bar is missing";
    }
    // The bar itself is the same either way.
    for (int32_t y = 8; y < 26; ++y) {
        for (int32_t x = 404; x < 472; ++x) {
            ASSERT_EQ(volumeFirst.frame[static_cast<size_t>(y) * 480 + x], pauseFirst.frame[static_cast<size_t>(y) * 480 + x])
                << x << "," << y;
        }
    }
}

// A title-like scene: its frame changes every third update and stands still between.
class StillScene : public scene::Scene {
public:
    explicit StillScene(gfx::Bitmap& surface) : surface_(surface) {}
    scene::SceneResult Update(const scene::KeySnapshot&) override {
        ++updates_;
        return scene::kStay;
    }
    void Draw() override {
        repeated_ = updates_ % 3 != 1 && surface_.drawnBy == this;
        if (repeated_) return;
        for (uint32_t& pixel : surface_.pixels) pixel = updates_ * 0x050505u;
        surface_.drawnBy = this;
    }
    bool Repeated() const override { return repeated_; }

private:
    gfx::Bitmap& surface_;
    uint32_t updates_ = 0;
    bool repeated_ = false;
};

// A frame is said to repeat the last one shown only when it does, pixel for pixel: not the
// first, not one shown after an overlay went (the window held the overlay's copy).
TEST(ShellOverlaysTest, AFrameIsShownAsUnchangedOnlyWhenItIsTheLastOneShown) {
    fixture::UseGamePictures();
    fake::Reset();
    held = {{4, {vk::OemMinus}}};  // the volume bar for a second from the 4th frame
    reads = 0;
    app::Settings settings;
    app::SoundOut sound(settings);
    int differing = 0;
    int unchanged = 0;
    size_t seen = 0;
    std::vector<uint32_t> before;
    fake::state().keyboard = [&](uint8_t* k) {
        for (; seen < fake::state().unchanged.size(); ++seen) {
            if (fake::state().unchanged[seen]) {
                ++unchanged;
                differing += fake::state().lastFrame != before;
            }
            before = fake::state().lastFrame;
        }
        ++reads;
        for (int key : held[reads]) k[key] = vk::DownBit;
        if (reads == 45) platform::PostQuit();
    };
    EXPECT_EQ(app::Run([](scene::SceneResult, gfx::Bitmap& surface) { return std::make_unique<StillScene>(surface); },
                       settings, {}, nullptr, &sound),
              0);
    EXPECT_EQ(fake::state().unchanged.front(), false);
    EXPECT_EQ(differing, 0) << "frames said to be unchanged that are not";
    EXPECT_GT(unchanged, 5) << "the frames that stand still are not said to";
    // The bar's frames (the 4th to the 33rd), and the one after it went, are sent.
    ASSERT_GT(fake::state().unchanged.size(), 40u);
    for (size_t i = 3; i <= 33; ++i) EXPECT_FALSE(fake::state().unchanged[i]) << i;
}

// A scene whose overlay covers the bar's corner: the menu's goes last, a ghost's first.
class CornerScene : public StripeScene {
public:
    CornerScene(gfx::Bitmap& surface, bool onTop) : StripeScene(surface), onTop_(onTop) {}
    bool HasOverlay() const override { return true; }
    bool OverlayOnTop() const override { return onTop_; }
    void DrawOverlay(gfx::Bitmap& frame) override {
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 380; x < 480; ++x) frame.at(x, y) = 0x00FF00;
        }
    }

private:
    bool onTop_;
};

TEST(ShellOverlaysTest, TheMenusOverlayGoesOverTheVolumeBarAndAGhostsUnderIt) {
    fixture::UseGamePictures();
    for (const bool onTop : {true, false}) {
        fake::Reset();
        fake::state().lendsMemory = true;
        held = {{3, {vk::OemMinus}}};
        reads = 0;
        fake::state().keyboard = [](uint8_t* k) {
            ++reads;
            for (int key : held[reads]) k[key] = vk::DownBit;
            if (reads == 6) platform::PostQuit();
        };
        app::Settings settings;
        app::SoundOut sound(settings);
        static bool top;
        top = onTop;
        ASSERT_EQ(app::Run([](scene::SceneResult, gfx::Bitmap& surface) { return std::make_unique<CornerScene>(surface, top); }, settings,
                           {}, nullptr, &sound),
                  0);
        int green = 0;
        for (int32_t y = 8; y < 26; ++y) {
            for (int32_t x = 404; x < 472; ++x) green += fake::state().lastFrame[static_cast<size_t>(y) * 480 + x] == 0x00FF00;
        }
        if (onTop) {
            EXPECT_EQ(green, 68 * 18) << "the menu's overlay covers the bar";
        } else {
            EXPECT_LT(green, 68 * 18 / 2) << "the bar is over a ghost's overlay";
        }
    }
}

}  // namespace
