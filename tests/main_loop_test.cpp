#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "tests/fake_platform.h"

namespace {

using scene::kGoToGame;
using scene::kGoToTitle;
using scene::kStay;
using scene::SceneResult;

// A scene that plays back scripted results and logs what the loop asks of it.
struct Script {
    std::vector<SceneResult> results;  // one per Update; kStay once they run out
    std::vector<uint32_t> workMs;      // time each Update spends, by call
    int updates = 0;
    int draws = 0;
    int built = 0;
    int destroyed = 0;
    int quitAfterDraws = -1;  // queue the quit message after this many draws
};
Script script;

class ScriptedScene : public scene::Scene {
public:
    explicit ScriptedScene(SceneResult made) {
        ++script.built;
        fake::state().log.push_back("build:" + std::to_string(made));
    }
    ~ScriptedScene() override {
        ++script.destroyed;
        fake::state().log.push_back("destroy");
    }
    SceneResult Update(const scene::KeySnapshot&) override {
        const size_t n = static_cast<size_t>(script.updates++);
        if (n < script.workMs.size()) fake::Advance(script.workMs[n]);
        fake::state().log.push_back("update");
        return n < script.results.size() ? script.results[n] : kStay;
    }
    void Draw() override {
        fake::state().log.push_back("draw");
        if (++script.draws == script.quitAfterDraws) platform::PostQuit();
    }
};

std::unique_ptr<scene::Scene> MakeScripted(SceneResult result, gfx::Bitmap&) {
    return std::make_unique<ScriptedScene>(result);
}

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        script = Script{};
    }
    // The log without the pacer's sleeps, keyboard reads, paints and the platform's shutdown.
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const std::string& e : fake::state().log) {
            if (e.rfind("sleep:", 0) == 0 || e == "keyboard" || e == "paint") continue;
            if (e.rfind("shutdown:", 0) == 0) continue;
            out.push_back(e);
        }
        return out;
    }
};

TEST_F(MainLoopTest, CatchUpUpdatesComeBeforeOneDraw) {
    // The second frame's update spends 43 ms: 10 ms late, so the third frame updates twice.
    // (The first frame is never late: the pacer measures from its own first call.)
    script.workMs = {0, 43};
    script.quitAfterDraws = 3;
    EXPECT_EQ(app::Run(MakeScripted), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"build:0", "update", "draw", "invalidate", "update", "draw",
                                                  "invalidate", "update", "update", "draw", "invalidate",
                                                  "destroy"}));
}

TEST_F(MainLoopTest, OnlyTheLastResultOfAFrameSwitchesScenes) {
    // Frame 2 is 33 ms late, so frame 3 runs three updates: 2, 0, 0 switch nothing. Frame 3 is
    // late again, and frame 4's three updates return 0, 0, 2: that switch happens.
    script.workMs = {0, 66, 0, 0, 100};
    script.results = {kStay, kStay, kGoToGame, kStay, kStay, kStay, kStay, kGoToGame};
    script.quitAfterDraws = 4;
    EXPECT_EQ(app::Run(MakeScripted), 0);
    const std::vector<std::string> events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "build:2"), 1);
    EXPECT_EQ(script.updates, 1 + 1 + 3 + 3);
    // The switch follows the draw, the pace and the invalidate of that frame.
    const std::vector<std::string> tail(events.end() - 6, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"update", "draw", "invalidate", "destroy", "build:2", "destroy"}));
}

TEST_F(MainLoopTest, ResultsPickTheNextScene) {
    script.results = {kGoToGame, kGoToTitle, 7, kGoToGame};
    script.quitAfterDraws = 4;
    EXPECT_EQ(app::Run(MakeScripted), 0);
    std::vector<std::string> builds;
    for (const std::string& e : Events())
        if (e.rfind("build:", 0) == 0) builds.push_back(e);
    // Anything nonzero but 2 asks for the title, built like the first scene.
    EXPECT_EQ(builds, (std::vector<std::string>{"build:0", "build:2", "build:1", "build:7", "build:2"}));
}

TEST_F(MainLoopTest, PendingMessagesAreDrainedBeforeAFrame) {
    using platform::Message;
    fake::state().queue = {Message::Handled, Message::Handled, Message::Handled};
    script.quitAfterDraws = 2;
    EXPECT_EQ(app::Run(MakeScripted), 0);
    const std::vector<std::string>& log = fake::state().log;
    const std::vector<std::string> head(log.begin(), log.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"build:0", "message", "message", "message", "keyboard", "update"}));
    // The paint that the first frame asked for comes before the second frame's keyboard.
    const auto paint = std::find(log.begin(), log.end(), "paint");
    ASSERT_NE(paint, log.end());
    EXPECT_EQ(std::count(log.begin(), paint, "keyboard"), 1);
    EXPECT_EQ(fake::state().frames.size(), 1u) << "one paint shown before the quit";
}

TEST_F(MainLoopTest, FrameRateTitleFollowsF1AndF2) {
    // Frame by frame: which of F1/F2 are down, and whether that frame writes a title.
    struct Step {
        bool f1, f2, titleWritten;
    };
    const std::vector<Step> steps = {
        {false, false, false}, {true, false, true},  {false, false, true},  // on, and stays on
        {true, true, false},   {true, false, true},                         // both: off; F2 let go: on
        {false, true, false},  {false, false, false},                       // off, and stays off
    };
    std::vector<size_t> titlesAtFrameStart;
    fake::state().keyboard = [&](uint8_t* keys) {
        const Step& s = steps[titlesAtFrameStart.size()];
        titlesAtFrameStart.push_back(fake::state().titles.size());
        if (s.f1) keys[vk::F1] = 0x80;
        if (s.f2) keys[vk::F2] = 0x81;  // only the top bit counts
    };
    script.quitAfterDraws = static_cast<int>(steps.size());
    EXPECT_EQ(app::Run(MakeScripted), 0);
    titlesAtFrameStart.push_back(fake::state().titles.size());
    ASSERT_EQ(titlesAtFrameStart.size(), steps.size() + 1);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(titlesAtFrameStart[i + 1] > titlesAtFrameStart[i], steps[i].titleWritten) << "frame " << i;
    ASSERT_FALSE(fake::state().titles.empty());
    EXPECT_EQ(fake::state().titles.front(), "Kippel Dash!! FPS : 0 SkipFrame : 0");
}

TEST_F(MainLoopTest, QuitFreesTheSceneAndReturnsZero) {
    fake::state().queue = {platform::Message::Quit};
    EXPECT_EQ(app::Run(MakeScripted), 0);
    EXPECT_EQ(script.built, 1);
    EXPECT_EQ(script.destroyed, 1);
    EXPECT_EQ(script.updates, 0);
}

TEST_F(MainLoopTest, WindowThatCannotBeCreatedReturnsMinusOne) {
    fake::state().windowFails = true;
    EXPECT_EQ(app::Run(MakeScripted), -1);
    EXPECT_EQ(script.built, 0);
}

// The platform lets go of the display only after the scene is gone, on every way out, and
// its answer is the program's status (a window destroyed from outside ends nonzero).
TEST_F(MainLoopTest, PlatformShutsDownLastAndGivesTheStatus) {
    struct Case {
        bool windowFails;
        bool windowTaken;
        std::vector<std::string> tail;  // the last events of the run
        int status;
    };
    for (const Case& c : {Case{false, false, {"destroy", "shutdown:0"}, 0},
                          Case{false, true, {"destroy", "shutdown:0"}, 1},
                          Case{true, false, {"shutdown:-1"}, -1}}) {
        SetUp();
        fake::state().windowFails = c.windowFails;
        fake::state().overridesStatus = c.windowTaken;
        fake::state().shutdownStatus = 1;
        fake::state().queue = {platform::Message::Quit};
        EXPECT_EQ(app::Run(MakeScripted), c.status) << c.tail.back();
        const std::vector<std::string>& events = fake::state().log;
        ASSERT_GE(events.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(events.end() - static_cast<std::ptrdiff_t>(c.tail.size()), events.end()), c.tail);
    }
}

TEST_F(MainLoopTest, WindowIsCentredWithItsFixedValues) {
    // The scale is the largest whole one at which the frame takes at most half the screen
    // each way, unless one is asked for.
    struct Case {
        int32_t screenW, screenH, askedScale, scale, left, top;
    };
    for (const Case c : {Case{1920, 1080, 0, 1, 720, 360}, Case{1921, 1081, 0, 1, 720, 360},
                         Case{400, 300, 0, 1, -40, -30}, Case{479, 359, 0, 1, 0, 0},
                         Case{1024, 768, 0, 1, 272, 204}, Case{2560, 1440, 0, 2, 800, 360},
                         Case{3840, 2160, 0, 3, 1200, 540}, Case{1919, 2160, 0, 1, 719, 900},
                         Case{1920, 1080, 2, 2, 480, 180}, Case{3840, 2160, 1, 1, 1680, 900}}) {
        fake::Reset();
        fake::state().screenWidth = c.screenW;
        fake::state().screenHeight = c.screenH;
        ASSERT_TRUE(app::CreateMainWindow(c.askedScale));
        const platform::WindowParams& w = fake::state().window;
        EXPECT_EQ(w.scale, c.scale) << c.screenW << " x " << c.screenH;
        EXPECT_EQ(w.left, c.left) << c.screenW;
        EXPECT_EQ(w.top, c.top) << c.screenH;
        EXPECT_EQ(w.width, 480);
        EXPECT_EQ(w.height, 360);
        EXPECT_FALSE(w.fullscreen);
        EXPECT_STREQ(w.title, "Kippel Dash!!");
        EXPECT_STREQ(w.className, "kippeldash");
        EXPECT_EQ(fake::state().displayClass, "kippeldash");
        EXPECT_EQ(w.iconId, 103);
    }
}

TEST_F(MainLoopTest, AScaleTheWorkAreaCannotHoldIsLoweredWithOneLine) {
    struct Case {
        int32_t screenW, screenH, workW, workH, askedScale, scale;
    };
    for (const Case c : {Case{2560, 1440, 2560, 1400, 16, 3}, Case{1920, 1080, 1920, 1040, 3, 2},
                         Case{1920, 1080, 1920, 1040, 2, 2}, Case{800, 600, 800, 560, 0, 1}}) {
        fake::Reset();
        fake::state().screenWidth = c.screenW;
        fake::state().screenHeight = c.screenH;
        fake::state().workWidth = c.workW;
        fake::state().workHeight = c.workH;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(app::CreateMainWindow(c.askedScale));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const platform::WindowParams& w = fake::state().window;
        EXPECT_EQ(w.scale, c.scale) << c.askedScale << " on " << c.workW << " x " << c.workH;
        EXPECT_EQ(w.left, (c.screenW - 480 * c.scale) / 2);
        EXPECT_EQ(w.top, (c.screenH - 360 * c.scale) / 2);
        EXPECT_EQ(said.empty(), c.scale == c.askedScale || c.askedScale == 0) << said;
        EXPECT_LE(static_cast<int>(std::count(said.begin(), said.end(), '\n')), 1) << said;
    }
}

}  // namespace
