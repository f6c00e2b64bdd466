/*
 * Runs the title scene update by update and checks its logo, start keys, blinking caption and high
 * score readout. The fixture puts flat-coloured pictures in place of the real ones before a scene
 * is built, so one pixel tells what was drawn there. Building a scene also reads the high score
 * file into the shared record, so a test that wants another score must set it afterwards. The key
 * snapshot, the record and the surface are shared between tests; SetUp resets the first two, and
 * tests that look at pixels call Clear before drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "record/high_score.h"
#include "tests/scene_support.h"
#include "title/title_scene.h"

namespace {

using scene::kGoToGame;
using scene::kStay;
using title::TitleScene;

// The keys of the update under test, as the loop would hand them over.
scene::KeySnapshot keys;

constexpr uint32_t kPaper = 0xABCDEF;
constexpr uint32_t kCaption = 0xFFFF00;

// One colour per digit, 0x300000 for 0 up to 0x300900 for 9, none equal to the paper or the
// caption.
uint32_t DigitColour(int d) { return 0x300000u | static_cast<uint32_t>(d) << 8; }

class TitleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys = {};
        fixture::Record().SetBest(0);
        fixture::Use();
        std::vector<uint32_t> palette;
        for (int d = 0; d < 10; ++d) palette.push_back(DigitColour(d));
        // A strip of ten glyphs, 15 columns each, filled with one colour: column 107 gives 107 /
        // 15 = 7, the colour of digit 7.
        fixture::Add("NUMBER", fixture::MakeDib(150, 21, palette, [](int32_t x, int32_t) { return x / 15; }), 150,
                     21);
        fixture::Add("PUSHANYKEY", fixture::Solid(239, 39, kCaption), 239, 39);
    }
    void TearDown() override {
        fixture::Restore();
        keys = {};
    }
    static void Clear() { std::fill(fixture::Surface().pixels.begin(), fixture::Surface().pixels.end(), kPaper); }
    static uint32_t At(int32_t x, int32_t y) { return fixture::Surface().at(x, y); }

    fixture::ScratchDir scratch;
};

TEST_F(TitleSceneTest, ReadsTheHighScoreWhenBuilt) {
    // A value that must vanish: with no file, building the scene has to overwrite it with 0 and
    // not leave it standing.
    fixture::Record().SetBest(77);
    { TitleScene withoutFile(fixture::Services().Get()); }
    EXPECT_EQ(fixture::Record().Best(), 0u);  // no file: 0
    // The bytes are little-endian, 0x3039 = 12345. The length is passed because the text holds
    // zero bytes, at which the string would otherwise end. The stream is a temporary, closed at
    // the end of this statement, so the file is complete before the scene reads it.
    std::ofstream(store::kHighScoreFile, std::ios::binary) << std::string("\x39\x30\x00\x00", 4);
    TitleScene scene(fixture::Services().Get());
    EXPECT_EQ(fixture::Record().Best(), 12345u);
    EXPECT_EQ(scene.frameCount, 0);
    EXPECT_EQ(scene.logo.x, 80);
    EXPECT_EQ(scene.logo.y, -50);
    // The width of one glyph, not of the 150-pixel strip.
    EXPECT_EQ(scene.digits.width, 15);
}

TEST_F(TitleSceneTest, LogoSlidesDownForTwentyUpdatesThenRests) {
    TitleScene scene(fixture::Services().Get());
    std::vector<int32_t> logoY;
    for (int i = 0; i < 22; ++i) {
        // The logo moves 3 pixels per update from -50: the nineteenth update gives -50 + 57 = 7,
        // the twentieth 10. The frame count goes on after the logo rests.
        EXPECT_EQ(scene.Update(keys), kStay);
        logoY.push_back(scene.logo.y);
    }
    EXPECT_EQ(logoY.front(), -47);  // what the first frame shows
    EXPECT_EQ(logoY[18], 7);
    EXPECT_EQ(logoY[19], 10);
    EXPECT_EQ(logoY[20], 10);
    EXPECT_EQ(logoY[21], 10);
    EXPECT_EQ(scene.frameCount, 22);
}

TEST_F(TitleSceneTest, StartKeys) {
    struct Case {
        int key;
        bool starts;
    };
    // '@' and '[' are the codes just before 'A' and just after 'Z', so they catch a letter range
    // that is one too wide.
    const Case cases[] = {{'A', true},        {'M', true},         {'Z', true},         {vk::Space, true},
                          {vk::Up, true},     {vk::Down, true},    {vk::Left, true},    {vk::Right, true},
                          {'0', false},       {'9', false},        {vk::Return, false}, {vk::Escape, false},
                          {vk::F1, false},    {vk::F2, false},     {'@', false},        {'[', false}};
    for (const Case& c : cases) {
        // A new scene per key, since both the logo and the frame count are checked after exactly
        // one update.
        TitleScene scene(fixture::Services().Get());
        keys = {};
        keys.Press(c.key);
        EXPECT_EQ(scene.Update(keys), c.starts ? kGoToGame : kStay) << "key " << c.key;
        // A start still moves the logo but does not count the frame.
        EXPECT_EQ(scene.frameCount, c.starts ? 0 : 1) << "key " << c.key;
        EXPECT_EQ(scene.logo.y, -47) << "key " << c.key;
    }
    // Only the top bit counts as down.
    TitleScene scene(fixture::Services().Get());
    keys = {};
    keys.keys[vk::LetterA] = 0x01;  // toggled, not down
    EXPECT_EQ(scene.Update(keys), kStay);
}

TEST_F(TitleSceneTest, CaptionBlinksEighteenFramesInTwentyFive) {
    TitleScene scene(fixture::Services().Get());
    std::string shown;
    for (int32_t count = 0; count <= 75; ++count) {
        // Set directly, as Draw decides on the caption from the count. Counts 0 to 17 leave the
        // same remainders by 25 as 25 to 42 do, yet stay dark, so the remainder alone is not
        // enough.
        scene.frameCount = count;
        // Without this a caption drawn for an earlier count could still be there and pass for a
        // new one.
        Clear();
        scene.Draw();
        shown += At(150, 290) == kCaption ? '#' : '.';
    }
    // Off until 25 (21..24 give remainders 21..24), then 25..42, 50..67, 75.
    const std::string expected = std::string(25, '.') + std::string(18, '#') + std::string(7, '.') +
                                 std::string(18, '#') + std::string(7, '.') + "#";
    EXPECT_EQ(shown, expected);
}

TEST_F(TitleSceneTest, HighScoreReadout) {
    struct Case {
        const char* name;
        uint32_t highScore;
        const char* glyphs;  // positions 0..8 at x = 110, 125, ..., 230; ' ' for nothing
    };
    // Read as a signed 32-bit number, 0x80000000 is -2147483648. The minus sign uses up the first
    // place but draws nothing, the next eight show 21474836, and the last two digits find no
    // place.
    const Case cases[] = {
        {"zero is eight zeros", 0, "00000000 "},
        {"a small score has leading zeros", 12345, "00012345 "},
        {"nine digits", 987654321, "987654321"},
        {"ten digits show their first nine", 1852516352u, "185251635"},
        {"2^31 and above show as negative, without the sign", 0x80000000u, " 21474836"},
    };
    for (const Case& c : cases) {
        TitleScene scene(fixture::Services().Get());
        fixture::Record().SetBest(c.highScore);  // set after the load: the file holds nothing
        Clear();
        scene.Draw();
        for (int k = 0; k < 9; ++k) {
            const uint32_t expected = c.glyphs[k] == ' ' ? kPaper : DigitColour(c.glyphs[k] - '0');
            // Samples the middle column of each 15-pixel place: 117 for the first, 237 for the
            // ninth.
            EXPECT_EQ(At(110 + 15 * k + 7, 345), expected) << c.name << ", position " << k;
        }
        // Column 103 lies in the place before the first, 95 to 109, and column 247 below in the
        // one after the ninth, 245 to 259.
        EXPECT_EQ(At(103, 345), kPaper) << c.name << ": nothing at the digits' first x";
        EXPECT_EQ(At(247, 345), kPaper) << c.name << ": ten places never show";
    }
}

}  // namespace
