// The keys the shell keeps for itself (pause, fullscreen, a gamepad's Start) and taps
// between two keyboard reads, through the real loop on the fake platform.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "tests/fake_platform.h"

namespace {

constexpr uint32_t kDrawn = 0x808080;  // what the scene paints; halved when paused

// Which keys each read gives: read number (from 1) to the keys held at it.
std::map<int, std::vector<int>> held;
int reads = 0;
std::map<int, int> updatesAtRead;  // read number to the updates run after it
std::vector<int> spaceAtRead;      // reads whose updates saw Space down
bool pausable = false;
int quitAtRead = 0;
int tapAfterRead = 0;  // Space goes down and up again during the frame after this read
int stillFrom = 0, stillTo = 0;  // the reads over which the scene holds itself still

class KeyScene : public scene::Scene {
public:
    explicit KeyScene(gfx::Bitmap& surface) : surface_(surface) {}
    scene::SceneResult Update(const scene::KeySnapshot& keys) override {
        ++updatesAtRead[reads];
        if (keys.IsDown(vk::Space)) spaceAtRead.push_back(reads);
        return scene::kStay;
    }
    void Draw() override {
        for (uint32_t& p : surface_.pixels) p = kDrawn;
        if (reads == tapAfterRead) fake::state().pressed.Down(vk::Space);
    }
    bool Pausable() const override { return pausable; }
    bool Paused() const override { return reads >= stillFrom && reads < stillTo; }

private:
    gfx::Bitmap& surface_;
};

gfx::Bitmap* lastSurface = nullptr;  // the back buffer the shell handed the last scene
std::unique_ptr<scene::Scene> MakeKeyScene(scene::SceneResult, gfx::Bitmap& surface) {
    lastSurface = &surface;
    return std::make_unique<KeyScene>(surface);
}

class ShellKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        held.clear();
        reads = 0;
        updatesAtRead.clear();
        spaceAtRead.clear();
        pausable = false;
        quitAtRead = 10;
        tapAfterRead = 0;
        stillFrom = stillTo = 0;
        fake::state().keyboard = [](uint8_t* keys) {
            ++reads;
            for (int key : held[reads]) keys[key] = vk::DownBit;
            if (reads == quitAtRead) platform::PostQuit();
        };
    }
    static int Updates(int read) { return updatesAtRead.count(read) != 0 ? updatesAtRead[read] : 0; }
};

TEST_F(ShellKeysTest, TapBetweenTwoReadsIsDownForOneReadAndHeldKeysStayDown) {
    // Space goes down and up between reads 2 and 3, and is held over reads 5 and 6.
    tapAfterRead = 2;
    held[5] = held[6] = {vk::Space};
    ASSERT_EQ(app::Run(MakeKeyScene), 0);
    EXPECT_EQ(spaceAtRead, (std::vector<int>{3, 5, 6}));
}

TEST_F(ShellKeysTest, PauseKeysStopTheGameDimItsFrameAndResumeWithoutCatchUp) {
    for (int key : {static_cast<int>(vk::LetterP), vk::Pause, vk::GamepadStart}) {
        SetUp();
        pausable = true;
        held[2] = {key};  // pause
        held[3] = {key};  // still held: no second toggle
        held[4] = {vk::F1};
        held[6] = {key};  // resume
        fake::state().keyboard = [](uint8_t* keys) {
            ++reads;
            for (int k : held[reads]) keys[k] = vk::DownBit;
            if (reads == 5) fake::Advance(500);  // held up while paused
            if (reads == quitAtRead) platform::PostQuit();
        };
        ASSERT_EQ(app::Run(MakeKeyScene), 0);
        for (int read = 1; read < quitAtRead; ++read) {
            EXPECT_EQ(Updates(read), read >= 2 && read <= 5 ? 0 : 1) << "key " << key << ", read " << read;
        }
        const std::vector<std::string>& titles = fake::state().titles;
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.front(), "Kippel Dash!! - Paused") << key;
        // F1 while paused: the frame rate, and still the word that the game is paused.
        bool frameRate = false;
        for (const std::string& t : titles) {
            frameRate = frameRate || (t.rfind("Kippel Dash!! FPS : ", 0) == 0 && t.find("Paused") != std::string::npos);
        }
        EXPECT_TRUE(frameRate) << "F1 while paused, key " << key;
        // Frames shown: drawn, then dimmed while paused, then drawn again.
        const std::vector<uint32_t>& frames = fake::state().frames;
        ASSERT_GE(frames.size(), 7u);
        EXPECT_EQ(frames[0], kDrawn);
        EXPECT_EQ(frames[2], kDrawn >> 1) << key;
        EXPECT_EQ(frames[6], kDrawn) << key;
    }
}

TEST_F(ShellKeysTest, OnASceneThatCannotPausePauseKeysDoNothingAndStartIsSpace) {
    held[2] = {vk::LetterP};
    held[3] = {vk::Pause};
    held[4] = {vk::GamepadStart};
    ASSERT_EQ(app::Run(MakeKeyScene), 0);
    for (int read = 1; read < quitAtRead; ++read) EXPECT_EQ(Updates(read), 1) << read;
    EXPECT_TRUE(fake::state().titles.empty());
    EXPECT_EQ(spaceAtRead, (std::vector<int>{4}));
}

// A watched replay pauses itself on its own key: the title bar says so all the same, once.
TEST_F(ShellKeysTest, ASceneThatHoldsItselfStillIsPausedInTheTitleBar) {
    stillFrom = 3;
    stillTo = 6;
    ASSERT_EQ(app::Run(MakeKeyScene), 0);
    EXPECT_EQ(fake::state().titles, (std::vector<std::string>{"Kippel Dash!! - Paused", "Kippel Dash!!"}));
}

TEST_F(ShellKeysTest, FocusLossPausesAGameOnlyWhenAsked) {
    for (bool asked : {false, true}) {
        SetUp();
        pausable = true;
        fake::state().keyboard = [](uint8_t*) {
            if (++reads == 3) fake::state().active = false;  // the window loses the keyboard
            if (reads == quitAtRead) platform::PostQuit();
        };
        app::Settings settings;
        settings.pauseOnFocusLoss = asked;
        ASSERT_EQ(app::Run(MakeKeyScene, settings), 0);
        EXPECT_EQ(Updates(3), asked ? 0 : 1) << asked;
        // Paused once: the frame is dimmed once, not again at every frame without the focus.
        const std::vector<uint32_t>& frames = fake::state().frames;
        ASSERT_GE(frames.size(), 5u);
        EXPECT_EQ(frames.back(), asked ? kDrawn >> 1 : kDrawn) << asked;
    }
}

TEST_F(ShellKeysTest, MMutesInAGameAndTheVolumeKeysWorkAnywhereWithABarOverTheFrame) {
    // Inside the bar's dark box, top right of the frame.
    constexpr size_t kBarPixel = 10 * 480 + 406;
    for (bool inGame : {true, false}) {
        SetUp();
        pausable = inGame;
        held[2] = {vk::LetterM};
        held[4] = {vk::OemMinus};
        held[5] = {vk::Subtract};
        held[6] = {vk::Add};
        held[7] = {vk::OemPlus};
        held[8] = {vk::OemPlus};  // still held: one step
        static std::vector<uint32_t> shownAt4, drawnAt4;
        fake::state().keyboard = [](uint8_t* keys) {
            ++reads;
            for (int k : held[reads]) keys[k] = vk::DownBit;
            if (reads == 4) {
                shownAt4 = fake::state().lastFrame;
                drawnAt4 = (*lastSurface).pixels;
            }
            if (reads == quitAtRead) platform::PostQuit();
        };
        app::Settings settings;
        settings.volume = 60;
        std::vector<app::Settings> saved;
        app::SoundOut sound(settings);
        ASSERT_EQ(app::Run(MakeKeyScene, settings, [&saved](const app::Settings& s) { saved.push_back(s); }, nullptr,
                           &sound),
                  0);
        // On the title M is a letter that starts a game: no mute there.
        EXPECT_EQ(sound.Muted(), inGame);
        EXPECT_EQ(sound.Volume(), 60 - 20 + 20);
        ASSERT_EQ(saved.size(), inGame ? 5u : 4u);
        EXPECT_EQ(saved.front().mute, inGame);
        EXPECT_EQ(saved[saved.size() - 2].volume, 50);
        EXPECT_EQ(saved.back().volume, 60);
        // The bar is laid over the frame shown; what the scene drew stays as it drew it.
        if (inGame) {
            ASSERT_GT(shownAt4.size(), kBarPixel);
            EXPECT_EQ(shownAt4[kBarPixel], 0x202020u);
            EXPECT_EQ(drawnAt4[kBarPixel], kDrawn);
        }
    }
}

TEST_F(ShellKeysTest, TheSoundIsSilentWhileAnotherWindowHasTheKeyboardUnlessToldOtherwise) {
    for (bool asked : {true, false}) {
        SetUp();
        static bool hushedWhileAway = false;
        static app::SoundOut* current = nullptr;
        hushedWhileAway = false;
        fake::state().keyboard = [](uint8_t*) {
            ++reads;
            if (reads == 3) fake::state().active = false;
            if (reads == 5) hushedWhileAway = current->Hushed();
            if (reads == 6) fake::state().active = true;  // back
            if (reads == quitAtRead) platform::PostQuit();
        };
        app::Settings settings;
        settings.muteOnFocusLoss = asked;
        app::SoundOut sound(settings);
        current = &sound;
        ASSERT_EQ(app::Run(MakeKeyScene, settings, {}, nullptr, &sound), 0);
        EXPECT_EQ(hushedWhileAway, asked);
        EXPECT_FALSE(sound.Hushed()) << "the keyboard came back";
    }
}

TEST_F(ShellKeysTest, AltEnterAndF11ToggleFullscreenOnAFreshPressAndAreSaved) {
    held[2] = held[3] = {vk::F11};
    held[5] = {vk::Menu};
    held[6] = {vk::Menu, vk::Return};
    held[7] = {vk::Return};  // Enter alone does nothing
    std::vector<bool> saved;
    ASSERT_EQ(app::Run(MakeKeyScene, app::Settings{}, [&](const app::Settings& s) { saved.push_back(s.fullscreen); }), 0);
    EXPECT_EQ(saved, (std::vector<bool>{true, false}));
    std::vector<std::string> toggles;
    for (const std::string& e : fake::state().log) {
        if (e == "fullscreen" || e == "windowed") toggles.push_back(e);
    }
    EXPECT_EQ(toggles, (std::vector<std::string>{"fullscreen", "windowed"}));
}

// The shell answers the keys of its table and no other: any other key, alone or with Alt,
// on a game in fullscreen with sound, neither pauses, toggles, sounds, saves nor titles.
TEST_F(ShellKeysTest, TheShellAnswersNoKeyOutsideItsTable) {
    for (int key = 1; key < 256; ++key) {
        if (app::IsShellKey(key) || key == vk::Menu) continue;
        SetUp();
        pausable = true;
        held[2] = {key};
        held[4] = {vk::Menu, key};
        app::Settings settings;
        settings.fullscreen = true;
        app::SoundOut sound(settings);
        int saves = 0;
        ASSERT_EQ(app::Run(MakeKeyScene, settings, [&saves](const app::Settings&) { ++saves; }, nullptr, &sound), 0);
        for (int read = 1; read < quitAtRead; ++read) EXPECT_EQ(Updates(read), 1) << "key " << key << ", read " << read;
        EXPECT_EQ(saves, 0) << "key " << key;
        EXPECT_TRUE(fake::state().titles.empty()) << "key " << key;
        EXPECT_EQ(sound.Volume(), settings.volume) << "key " << key;
        EXPECT_FALSE(sound.Muted()) << "key " << key;
    }
}

}  // namespace

namespace {

TEST_F(ShellKeysTest, EscPausesAGameWithLetteringAndLeavesFullscreenButNeverResumes) {
    pausable = true;
    held[2] = {vk::Escape};
    held[4] = {vk::Escape};  // paused already: Esc does not go on
    uint32_t letteredPixels = 0;
    fake::state().keyboard = [&letteredPixels](uint8_t* keys) {
        ++reads;
        for (int k : held[reads]) keys[k] = vk::DownBit;
        if (reads == 3) {
            // "Paused" and "P to go on" over the dimmed frame.
            for (uint32_t p : (*lastSurface).pixels) letteredPixels += p != (kDrawn >> 1);
        }
        if (reads == quitAtRead) platform::PostQuit();
    };
    app::Settings settings;
    settings.fullscreen = true;
    std::vector<bool> saved;
    ASSERT_EQ(app::Run(MakeKeyScene, settings, [&](const app::Settings& s) { saved.push_back(s.fullscreen); }), 0);
    for (int read = 2; read < quitAtRead; ++read) EXPECT_EQ(Updates(read), 0) << read;
    EXPECT_GT(letteredPixels, 2000u);
    EXPECT_EQ(saved, (std::vector<bool>{false}));  // the window back once; a windowed Esc toggles nothing
}

TEST_F(ShellKeysTest, HalfSpeedIsFifteenFramesASecond) {
    app::Settings settings;
    settings.speed = 50;
    quitAtRead = 40;
    fake::state().readCostMicros = 300;  // frames take some work, as real ones do
    for (int read = 1; read < quitAtRead; ++read) held[read] = {vk::F1};
    ASSERT_EQ(app::Run(MakeKeyScene, settings), 0);
    ASSERT_FALSE(fake::state().titles.empty());
    const std::string title = fake::state().titles.back();
    EXPECT_EQ(title.rfind("Kippel Dash!! FPS : 15 ", 0), 0u) << title;
}

}  // namespace
