// The menu on its own, with a host that records what it is asked: the pointer and the pad
// drive it as the keys do, changes reach the host whole, and the lettering is legible.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/menu/menu_font.h"
#include "app/menu/menu_host.h"
#include "app/menu/menu_scene.h"
#include "app/scene_factory.h"
#include "gfx/bitmap.h"
#include "tests/scene_support.h"

namespace {

using app::MenuScene;

class Host : public app::MenuHost {
public:
    const app::Settings& CurrentSettings() const override { return settings; }
    void ChangeSettings(const app::Settings& next) override {
        settings = next;
        ++changes;
    }
    void Quit() override { ++quits; }
    platform::Pointer TakePointer() override {
        const platform::Pointer taken = pointer;
        pointer.clicks = 0;
        pointer.wheel = 0;
        return taken;
    }
    app::Settings settings;
    platform::Pointer pointer;
    int changes = 0;
    int quits = 0;
};

scene::KeySnapshot With(std::vector<int> keys) {
    scene::KeySnapshot snapshot;
    for (int key : keys) snapshot.Press(key);
    return snapshot;
}

class MenuSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::UseGamePictures();
        shell.host = &host;
        services = run.Get(surface);
        menu = std::make_unique<MenuScene>(services, shell);
        menu->Update({});  // the keys held as it opened are let go
    }
    void TearDown() override { menu.reset(); }
    // A press and its release.
    scene::SceneResult Press(std::vector<int> keys) {
        const scene::SceneResult result = menu->Update(With(keys));
        return result != scene::kStay ? result : menu->Update({});
    }
    scene::SceneResult Click(int32_t x, int32_t y) {
        host.pointer = {true, x, y, 1, 0};
        return menu->Update({});
    }
    Host host;
    app::ShellScenes shell;
    app::RunServices run;
    gfx::Bitmap surface{480, 360};
    scene::Services services;
    std::unique_ptr<MenuScene> menu;
};

// The top screen's seven lines stand 22 rows apart from y 166, in the middle.
constexpr int32_t kTopLine = 166 + 11;
constexpr int32_t kTopStep = 22;

TEST_F(MenuSceneTest, AClickChoosesTheLineUnderItAndTheFootGoesBack) {
    ASSERT_EQ(Click(240, kTopLine + 2 * kTopStep), scene::kStay);
    EXPECT_EQ(menu->CurrentScreen(), MenuScene::Screen::Options);
    // The first option is the volume: a click on it steps it up as Enter does.
    ASSERT_EQ(Click(100, 52 + 10), scene::kStay);
    EXPECT_EQ(host.settings.volume, 90);
    EXPECT_EQ(host.changes, 1);
    ASSERT_EQ(Click(240, 345), scene::kStay);
    EXPECT_EQ(menu->CurrentScreen(), MenuScene::Screen::Top);
    EXPECT_EQ(Click(240, 345), app::kCloseMenu);
}

TEST_F(MenuSceneTest, ThePointerMovingChoosesAndTheWheelMoves) {
    host.pointer = {true, 240, kTopLine + 3 * kTopStep, 0, 0};
    menu->Update({});
    EXPECT_EQ(menu->Chosen(), 3);
    host.pointer = {true, 240, kTopLine + 3 * kTopStep, 0, 2};  // still, two steps up
    menu->Update({});
    EXPECT_EQ(menu->Chosen(), 1);
    host.pointer = {true, 20, 20, 1, 0};  // a click on nothing does nothing
    EXPECT_EQ(menu->Update({}), scene::kStay);
    EXPECT_EQ(menu->CurrentScreen(), MenuScene::Screen::Top);
}

TEST_F(MenuSceneTest, APadMovesWithItsDPadChoosesWithAAndGoesBackWithB) {
    // A gives Space with its own key; the d-pad is Up and Down too, as SeenKeys makes it.
    Press({vk::Down, vk::GamepadDown});
    Press({vk::Down, vk::GamepadDown});
    Press({vk::Space, vk::GamepadA});
    EXPECT_EQ(menu->CurrentScreen(), MenuScene::Screen::Options);
    Press({vk::Space, vk::GamepadB});  // B gives Space too: back, not a choice
    EXPECT_EQ(menu->CurrentScreen(), MenuScene::Screen::Top);
    EXPECT_EQ(host.changes, 0);
}

TEST_F(MenuSceneTest, QuitAsksTheHostAndPlayStartsAGame) {
    Press({vk::Up});  // round to the last line
    Press({vk::Return});
    EXPECT_EQ(host.quits, 1);
    Press({vk::Down});
    EXPECT_EQ(Press({vk::Return}), scene::kGoToGame);
}

TEST_F(MenuSceneTest, ResetGivesTheDefaultsButKeepsTheBoardAndTheWindow) {
    host.settings.volume = 30;
    host.settings.controls.up = {'W'};
    host.settings.controls.practiceKeys = false;
    host.settings.leaderboard = "https://board.example";
    host.settings.fullscreen = true;
    menu = std::make_unique<MenuScene>(services, shell);
    menu->Update({});
    Press({vk::Down});
    Press({vk::Down});
    Press({vk::Return});
    Press({vk::Up});  // round to "Reset to defaults"
    ASSERT_EQ(menu->Lines()[menu->Chosen()], "Reset to defaults");
    Press({vk::Return});
    EXPECT_EQ(host.settings.volume, 80);
    EXPECT_EQ(host.settings.controls.up, app::Controls{}.up);
    EXPECT_TRUE(host.settings.controls.practiceKeys);
    EXPECT_EQ(host.settings.leaderboard, "https://board.example");
    EXPECT_TRUE(host.settings.fullscreen);
}

TEST_F(MenuSceneTest, ThePracticeKeysStayOnWhileAKeyBoundIsOne) {
    host.settings.controls.practiceKeys = false;
    host.settings.controls.up = {'W'};
    menu = std::make_unique<MenuScene>(services, shell);
    menu->Update({});
    Press({vk::Down});
    Press({vk::Down});
    Press({vk::Return});
    for (int i = 0; i < MenuScene::kPracticeKeys; ++i) Press({vk::Down});
    Press({vk::Return});
    EXPECT_FALSE(host.settings.controls.practiceKeys);
    EXPECT_EQ(host.changes, 0);
    EXPECT_NE(menu->Message(), "");
}

// The daily run's ghost goes round mine, the board's and none, each saved as it is chosen.
TEST_F(MenuSceneTest, TheDailyGhostIsChosenInTheOptions) {
    Press({vk::Down});
    Press({vk::Down});
    Press({vk::Return});
    for (int i = 0; i < MenuScene::kGhost; ++i) Press({vk::Down});
    ASSERT_EQ(menu->Lines()[menu->Chosen()].rfind("Daily ghost", 0), 0u) << menu->Lines()[menu->Chosen()];
    EXPECT_EQ(host.settings.ghost, app::GhostChoice::Mine);
    Press({vk::Return});
    EXPECT_EQ(host.settings.ghost, app::GhostChoice::Board);
    EXPECT_EQ(menu->Message(), "The board's ghost needs a board");
    Press({vk::Return});
    EXPECT_EQ(host.settings.ghost, app::GhostChoice::Off);
    Press({vk::Left});
    EXPECT_EQ(host.settings.ghost, app::GhostChoice::Board);
    EXPECT_EQ(host.changes, 3);
}

TEST_F(MenuSceneTest, ABoardChosenInTheOptionsIsSavedAndGivesTheTopScreenItsLine) {
    ASSERT_EQ(menu->Lines().size(), 7u) << "no board named: no Board line";
    Press({vk::Down});
    Press({vk::Down});
    Press({vk::Return});
    Press({vk::Up});
    Press({vk::Up});  // round past "Reset to defaults" to the board's line
    ASSERT_EQ(menu->Lines()[menu->Chosen()], "Board: none");
    Press({vk::Return});
    ASSERT_EQ(menu->CurrentScreen(), MenuScene::Screen::Address);
    EXPECT_EQ(menu->Lines()[0], "http://");
    for (int key : {'B', 'O', 'A', 'R', 'D'}) Press({key});
    Press({vk::Return});
    EXPECT_EQ(host.settings.leaderboard, "http://board");
    EXPECT_EQ(menu->CurrentScreen(), MenuScene::Screen::Options);
    Press({vk::Escape});
    EXPECT_EQ(menu->Lines()[6], "Board");
}

// A board named in the settings: its line on the top screen, its top 10 asked for and shown,
// a run of it fetched and watched, a name entered on the keyboard and on the pad's grid.
class MenuBoardTest : public MenuSceneTest {
protected:
    void SetUp() override {
        std::ifstream file(KD_SOURCE_DIR "/tests/golden/level_up.1.kdreplay", std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        replayBytes = bytes.str();
        host.settings.leaderboard = "http://127.0.0.1:9";
        shell.httpGet = [this](const std::string& url) {
            asked.push_back(url);
            platform::HttpReply reply;
            reply.status = 200;
            reply.body = url.find("/replay") != std::string::npos
                             ? replayBytes
                             : R"({"period":"all","runs":[{"rank":1,"id":7,"name":"Ann","score":90,"updates":484,"flags":0,"created":1}]})";
            return reply;
        };
        MenuSceneTest::SetUp();
    }
    // Updates until the board's answer is in, for a second at most.
    scene::SceneResult Settle() {
        for (int i = 0; i < 1000; ++i) {
            const scene::SceneResult result = menu->Update({});
            if (result != scene::kStay || (menu->Message().find("...") == std::string::npos)) return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return scene::kStay;
    }
    std::string replayBytes;
    std::vector<std::string> asked;
};

// The daily run and the race from the top screen: today's course at once, or with ghost=board
// the day's best on the board fetched first and handed to the game; no record run, no race.
TEST_F(MenuBoardTest, TheDailyRunTakesTheBoardsBestOfTheDayAsItsGhost) {
    shell.today = 20823;  // 2027-01-05
    auto choose = [this](int line) {
        for (int i = 0; i < line; ++i) Press({vk::Down});
        return Press({vk::Return});
    };
    ASSERT_EQ(menu->Lines()[3], "Daily run");
    ASSERT_EQ(menu->Lines()[4], "Race your best");
    EXPECT_EQ(choose(3), app::kDailyRun) << "ghost=mine: no board asked";
    EXPECT_TRUE(asked.empty());

    host.settings.ghost = app::GhostChoice::Board;
    menu = std::make_unique<MenuScene>(services, shell);
    menu->Update({});
    EXPECT_EQ(choose(3), scene::kStay) << "the board is asked first";
    EXPECT_EQ(Settle(), app::kDailyRun);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "http://127.0.0.1:9/api/v1/daily?date=2027-01-05&limit=1");
    EXPECT_EQ(asked[1], "http://127.0.0.1:9/api/v1/runs/7/replay");
    EXPECT_EQ(shell.boardGhost, replayBytes);

    menu = std::make_unique<MenuScene>(services, shell);
    menu->Update({});
    EXPECT_EQ(choose(4), scene::kStay) << "no record run to race";
    EXPECT_EQ(menu->Message(), "No record run yet: set one to race it");
}

// The page's requests are answered some frames later, never while the menu waits: the same
// day's best comes through them, and a request made stale by the next is forgotten.
TEST_F(MenuBoardTest, RequestsAnsweredLaterGiveTheSameGhostAndForgetTheStaleOnes) {
    struct Pending {
        std::string url;
        int looks = 0;
    };
    std::map<int, Pending> pending;
    std::vector<int> forgotten;
    int last = 0;
    shell.httpLater.start = [&](const std::string& url) {
        pending[++last] = {url, 0};
        return last;
    };
    shell.httpLater.take = [&](int ticket, platform::HttpReply* reply) {
        auto it = pending.find(ticket);
        if (it == pending.end() || ++it->second.looks < 3) return false;
        *reply = shell.httpGet(it->second.url);
        pending.erase(it);
        return true;
    };
    shell.httpLater.forget = [&](int ticket) {
        forgotten.push_back(ticket);
        pending.erase(ticket);
    };
    shell.today = 20823;  // 2027-01-05
    host.settings.ghost = app::GhostChoice::Board;
    menu = std::make_unique<MenuScene>(services, shell);
    menu->Update({});
    for (int i = 0; i < 3; ++i) Press({vk::Down});
    EXPECT_EQ(Press({vk::Return}), scene::kStay);
    EXPECT_EQ(menu->Update({}), scene::kStay) << "not answered yet";
    EXPECT_EQ(Settle(), app::kDailyRun);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "http://127.0.0.1:9/api/v1/runs/7/replay");
    EXPECT_EQ(shell.boardGhost, replayBytes);
    EXPECT_TRUE(forgotten.empty());

    menu = std::make_unique<MenuScene>(services, shell);
    menu->Update({});
    for (int i = 0; i < 6; ++i) Press({vk::Down});
    Press({vk::Return});  // the board: its top 10 asked for
    Press({vk::Right});   // this week, before the first answer came
    EXPECT_EQ(forgotten, std::vector<int>{last - 1});
    Settle();
    EXPECT_EQ(asked.back(), "http://127.0.0.1:9/api/v1/top?limit=10&period=week");
    EXPECT_EQ(menu->Lines()[2], "1. Ann  90");
    menu.reset();  // leaving with nothing under way forgets nothing more
    EXPECT_EQ(forgotten.size(), 1u);
    EXPECT_TRUE(pending.empty());
}

TEST_F(MenuBoardTest, TheBoardsTopTenIsShownAndARunOfItWatched) {
    const std::vector<std::string> top = menu->Lines();
    ASSERT_EQ(top.size(), 8u);
    EXPECT_EQ(top[6], "Board");
    for (int i = 0; i < 6; ++i) Press({vk::Down});
    Press({vk::Return});
    ASSERT_EQ(menu->CurrentScreen(), MenuScene::Screen::Board);
    Settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "http://127.0.0.1:9/api/v1/top?limit=10&period=all");
    ASSERT_EQ(menu->Lines().size(), 3u);
    EXPECT_EQ(menu->Lines()[2], "1. Ann  90");
    Press({vk::Right});  // this week
    Settle();
    EXPECT_EQ(asked.back(), "http://127.0.0.1:9/api/v1/top?limit=10&period=week");
    Press({vk::Down});
    Press({vk::Down});
    EXPECT_EQ(menu->Update(With({vk::Return})), scene::kStay);
    EXPECT_EQ(Settle(), app::kWatchChosen);
    EXPECT_EQ(asked.back(), "http://127.0.0.1:9/api/v1/runs/7/replay");
    EXPECT_EQ(shell.chosenRun, replayBytes);
}

TEST_F(MenuBoardTest, ANameTypedOrPickedOnTheGridIsSavedAndTakesPart) {
    for (int i = 0; i < 6; ++i) Press({vk::Down});
    Press({vk::Return});
    Settle();
    Press({vk::Return});  // the name's line
    ASSERT_EQ(menu->CurrentScreen(), MenuScene::Screen::Name);
    Press({vk::Shift, 'A'});
    Press({'N'});
    Press({'N'});
    Press({vk::Return});  // on Done
    EXPECT_EQ(host.settings.playerName, "Ann");
    EXPECT_EQ(menu->CurrentScreen(), MenuScene::Screen::Board);
    // Again on the pad: B rubs out; the d-pad goes from "Rub out" past Done round to A, A picks.
    Press({vk::Return});
    ASSERT_EQ(menu->CurrentScreen(), MenuScene::Screen::Name);
    for (int i = 0; i < 3; ++i) Press({vk::Space, vk::GamepadB});
    EXPECT_EQ(menu->Lines()[0], "");
    Press({vk::Right});
    Press({vk::Right});
    Press({vk::Space, vk::GamepadA});
    Press({vk::Left});
    Press({vk::Space, vk::GamepadA});
    EXPECT_EQ(host.settings.playerName, "A");
    // "Stop taking part" clears the name: nothing is sent without one.
    Press({vk::Down});
    Press({vk::Return});
    EXPECT_EQ(host.settings.playerName, "");
}

// Capitals at least 12 pixels high, rings around them, in both styles.
TEST(MenuFontTest, CapitalsAreTwelvePixelsHighOrMoreWithinTheirRings) {
    app::RunServices run;
    app::MenuFont font(&run.pictures);
    ASSERT_TRUE(font.Loaded());
    for (const app::TextStyle style : {app::TextStyle::Plain, app::TextStyle::Chosen}) {
        gfx::Bitmap page(80, 40, 0x123456);
        font.Draw(page, 4, 4, "HE", style);
        int32_t top = 40, bottom = -1;
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 80; ++x) {
                if (page.at(x, y) == 0x123456) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        EXPECT_GE(bottom - top + 1, 12 + 4) << "capitals of 12 and two rings above and below";
        EXPECT_GT(font.Width("HE"), font.Width("H"));
        EXPECT_EQ(font.Width(""), 0);
    }
}

}  // namespace
