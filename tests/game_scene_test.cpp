/*
 * Drives a GameScene one update at a time with a prepared key snapshot, then checks its state, its
 * return value, the events it reports and the pixels it draws. Most tests write scene->state
 * directly to set up a situation, call Update once and compare the result with numbers worked out
 * by hand. The drawing tests extend the same fixture with small coded pictures, which have to be
 * in place before the scene is constructed. The key snapshot, the services and the record are
 * shared by all the tests, so SetUp resets them before it builds a new scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "game/game_scene.h"
#include "game/spawner.h"
#include "gfx/bitmap.h"
#include "record/high_score.h"
#include "tests/scene_support.h"

namespace {

using game::GameScene;
using game::Obstacle;
using game::ObstacleKind;
using ::scene::kGoToTitle;
using ::scene::kStay;

// The keys of the update under test, as the loop would hand them over.
::scene::KeySnapshot keys;

constexpr ObstacleKind kBottom = ObstacleKind::Bottom;
constexpr ObstacleKind kTop = ObstacleKind::Top;

// Replaces the whole snapshot rather than adding to it, so an empty list releases all keys. The
// keys stay held over later updates until the snapshot is changed again.
void Hold(const std::vector<int>& down) {
    keys = {};
    for (const int key : down) keys.Press(key);
}

// Rules without pictures: with no back buffer the sprites stay empty.
class GameRulesTest : public ::testing::Test {
protected:
    // Table tests also call this directly at the start of a case, so that no case inherits the
    // state of the one before. It does not renew the scratch directory, so a file written by an
    // earlier case is still there.
    void SetUp() override {
        keys = {};
        fixture::Services().Reset();
        fixture::Record().SetBest(0);
        scene = std::make_unique<GameScene>(fixture::Services().Get());
    }
    void TearDown() override { keys = {}; }

    // One tree alone on the field, placed so that this update's move brings it to x.
    void PlaceAlone(ObstacleKind kind, int32_t xAfterMove, int32_t y) {
        // With a count of 1 the other slots no longer take part, whatever they hold.
        scene->state.obstacleCount = 1;
        // Update moves the tree left by the speed of the level before it tests for a pass, so that
        // speed is added here: at level 0 it is 15, and a wanted x of 20 is stored as 35. The
        // level must therefore be set before this call.
        scene->state.obstacles[0] = Obstacle{kind, xAfterMove + game::obstacleSpeed[scene->state.level], y};
        scene->state.spawnDelay = 5;  // no spawn in this update
    }

    // Declared before scene, so it is constructed first and destroyed last. One directory serves
    // the whole test.
    fixture::ScratchDir scratch;
    std::unique_ptr<GameScene> scene;
};

TEST_F(GameRulesTest, StartsAsAFreshRun) {
    EXPECT_EQ(scene->state.heroX, 10);
    EXPECT_EQ(scene->state.heroY, 130);
    EXPECT_EQ(scene->state.ouchY, 360);
    EXPECT_EQ(scene->state.levelTimer, 300);
    EXPECT_EQ(scene->state.recordEnabled, 1);
    // The next tree is prepared ahead, outside the array. The update that places it does not move
    // it as well, which is why x is still 490 below and not 475.
    EXPECT_EQ(scene->state.nextObstacle.x, 490);
    EXPECT_EQ(scene->state.nextObstacle.y, 200);
    EXPECT_EQ(scene->state.nextObstacle.kind, kBottom);
    // The first update places the prepared tree.
    EXPECT_EQ(scene->Update(keys), kStay);
    ASSERT_EQ(scene->state.obstacleCount, 1);
    EXPECT_EQ(scene->state.obstacles[0].x, 490);
    EXPECT_EQ(scene->state.animCounter, 1);
}

TEST_F(GameRulesTest, WorkedRunOfTheFirstGame) {
    // No key held: the fifth tree (bottom, y = 108) meets the hero in update 50.
    int firstHit = 0;
    // The last update that set hitTimer back to 1. The timer is set again while the hero still
    // touches the tree, so this differs from firstHit.
    int lastReset = 0;
    int ouchMoves = 0;
    int ends = 0;
    // The bound of 200 makes a game that never ends fail the checks below instead of looping
    // forever.
    for (int update = 1; update <= 200 && ends == 0; ++update) {
        const int32_t ouchBefore = scene->state.ouchY;
        if (scene->Update(keys) == kGoToTitle) ends = update;
        if (scene->state.hitTimer == 1) {
            if (firstHit == 0) {
                firstHit = update;
                EXPECT_EQ(scene->state.score, 9u);
                EXPECT_EQ(scene->state.heroY, 130);
                const Obstacle* begin = scene->state.obstacles;
                const Obstacle* end = begin + scene->state.obstacleCount;
                EXPECT_NE(std::find_if(begin, end,
                                       [](const Obstacle& o) { return o.kind == kBottom && o.x == 25 && o.y == 108; }),
                          end);
            }
            lastReset = update;
        }
        if (ouchMoves == 0 && scene->state.ouchY != ouchBefore) {
            ouchMoves = update;
            EXPECT_EQ(scene->state.ouchY, 26);
        }
    }
    EXPECT_EQ(firstHit, 50);
    // Hero and tree both drift left by 15, so they stay overlapped. The tree is at 25 in update 50
    // and at -110 in update 59; the next move takes it to -125, past the removal limit of -120,
    // and the touching ends.
    EXPECT_EQ(lastReset, 59);
    EXPECT_EQ(ouchMoves, 61);
    // After the last touch hitTimer grows by 3 an update from 1. It is 199 in update 125, which is
    // not yet enough, and 1 + 67 * 3 = 202 in update 126.
    EXPECT_EQ(ends, 126);
    EXPECT_EQ(fixture::Record().Best(), 9u);
}

// What listeners hear of the same run: each fact once, at its update, the points adding up.
TEST_F(GameRulesTest, WorkedRunReportsEachFactOnce) {
    using scene::EventKind;
    std::vector<std::pair<int, scene::Event>> heard;
    for (int update = 1; update <= 200; ++update) {
        // Cleared before each call, so what is seen afterwards belongs to this update. It also
        // means GameStart is reported by the first Update and not by the constructor.
        fixture::Services().events.seen.clear();
        // The result is kept until the events are collected, because GameEnd comes in the very
        // update that asks for the title.
        const bool ended = scene->Update(keys) == kGoToTitle;
        for (const scene::Event& e : fixture::Services().events.seen) heard.emplace_back(update, e);
        if (ended) break;
    }
    uint32_t points = 0;
    std::vector<std::tuple<int, EventKind, uint32_t>> facts;
    for (const auto& [update, e] : heard) {
        // Near misses repeat while a tree passes, so they are summed instead of listed; the sum
        // must equal the score at the touch. None may come from update 50 on.
        if (e.kind == EventKind::NearMiss) {
            EXPECT_GT(e.value, 0u);
            EXPECT_LT(update, 50);
            points += e.value;
        } else {
            facts.emplace_back(update, e.kind, e.value);
        }
    }
    EXPECT_EQ(points, 9u);
    // Four trees go by the hero before the fifth is touched (their left edges pass x = -10).
    const std::vector<std::tuple<int, EventKind, uint32_t>> expected = {
        {1, EventKind::GameStart, game::kFirstRandomState},
        {35, EventKind::TreePassed, 0},
        {40, EventKind::TreePassed, 0},
        {43, EventKind::TreePassed, 0},
        {49, EventKind::TreePassed, 0},
        {50, EventKind::Touch, 9},
        {50, EventKind::NewRecord, 9},
        {61, EventKind::Ouch, 0},
        {126, EventKind::GameEnd, 9},
    };
    // The order counts too: in update 50 Touch comes before NewRecord. As an example of a pass,
    // the first tree is placed at 490 in update 1, is at -5 in update 34 and at -20 in update 35,
    // where it is reported.
    EXPECT_EQ(facts, expected);
}

TEST_F(GameRulesTest, LevelStepsAreReportedWithTheNewLevel) {
    std::vector<uint32_t> levels;
    scene->state.hitTimer = 0;
    // Ten level lengths for nine steps: when the timer runs out at level 9 there is no further
    // level, and no event may be sent.
    for (int update = 1; update <= 300 * 10; ++update) {
        fixture::Services().events.seen.clear();
        scene->state.obstacleCount = 0;  // nothing to meet
        scene->Update(keys);
        for (const scene::Event& e : fixture::Services().events.seen) {
            if (e.kind == scene::EventKind::LevelUp) levels.push_back(e.value);
        }
    }
    EXPECT_EQ(levels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

struct SteerCase {
    const char* name;
    int32_t startY;
    bool up;
    bool down;
    int32_t level;
    int32_t expectedY;
};

TEST_F(GameRulesTest, SteeringMovesByTheLevelSpeedAndClamps) {
    // Steering is 10 at level 0 and heroY is held within 0 to 290, so 5 - 10 becomes 0 and 285 +
    // 10 becomes 290.
    const SteerCase cases[] = {
        {"up at level 0", 130, true, false, 0, 120},
        {"down at level 0", 130, false, true, 0, 140},
        {"both keys cancel", 130, true, true, 0, 130},
        {"level 8 steers 19", 130, true, false, 8, 111},
        {"level 9 steers 18, slower than 8", 130, true, false, 9, 112},
        {"up stops at the top", 5, true, false, 0, 0},
        {"up at the top stays", 0, true, false, 0, 0},
        {"down stops at 290", 285, false, true, 0, 290},
        {"down at 290 stays", 290, false, true, 9, 290},
    };
    for (const SteerCase& c : cases) {
        SetUp();
        scene->state.level = c.level;
        scene->state.heroY = c.startY;
        keys = {};
        if (c.up) keys.Press(vk::Up);
        if (c.down) keys.Press(vk::Down);
        scene->Update(keys);
        EXPECT_EQ(scene->state.heroY, c.expectedY) << c.name;
    }
}

TEST_F(GameRulesTest, LevelsRiseEvery300UpdatesUpToNine) {
    struct Mark {
        int update;
        int32_t level;
        int32_t levelTimer;
    };
    // The timer loses 1 an update; on reaching 0 it raises the level and starts again at 300. At
    // level 9 it is not restarted but runs on below zero: 0 at update 3000 and -600 at 3600.
    const Mark marks[] = {{299, 0, 1}, {300, 1, 300}, {600, 2, 300}, {2699, 8, 1},
                          {2700, 9, 300}, {3000, 9, 0}, {3001, 9, -1}, {3600, 9, -600}};
    // Counts on from mark to mark, so the marks must be in rising order.
    int update = 0;
    for (const Mark& mark : marks) {
        while (update < mark.update) {
            scene->state.obstacleCount = 0;  // nothing to hit
            // Nothing is drawn here to advance the banner, so it is cleared by hand. A 1 after the
            // call then shows that this very update started it.
            scene->bannerTimer = 0;
            ASSERT_EQ(scene->Update(keys), kStay);
            ++update;
        }
        EXPECT_EQ(scene->state.level, mark.level) << "update " << update;
        EXPECT_EQ(scene->state.levelTimer, mark.levelTimer) << "update " << update;
        // Among these marks a timer of exactly 300 is found just where the level has risen.
        const bool levelUp = mark.levelTimer == 300;
        EXPECT_EQ(scene->bannerTimer, levelUp ? 1 : 0) << "update " << update;
    }
}

struct PracticeCase {
    const char* name;
    std::vector<int> keys;
    int32_t showHitBoxesBefore;
    // This and the fields below are the values expected after one update from a fresh scene with
    // the keys held.
    int32_t level;
    int32_t showHitBoxes;
    int32_t recordEnabled;
};

TEST_F(GameRulesTest, PracticeKeys) {
    // Each held digit overwrites the level in a fixed order, 1 to 9 and then 0. With 2 and 5 held
    // the level is first 1 and then 4, whatever the order in the list.
    const PracticeCase cases[] = {
        {"no key", {}, 0, 0, 0, 1},
        {"Q hides the boxes and keeps recording", {'Q'}, 1, 0, 0, 1},
        {"W shows the boxes and stops recording", {'W'}, 0, 0, 1, 0},
        {"W wins over Q", {'Q', 'W'}, 0, 0, 1, 0},
        {"1 is level 0", {'1'}, 0, 0, 0, 0},
        {"5 is level 4", {'5'}, 0, 4, 0, 0},
        {"9 is level 8", {'9'}, 0, 8, 0, 0},
        {"0 is level 9", {'0'}, 0, 9, 0, 0},
        {"the last digit tested wins", {'2', '5'}, 0, 4, 0, 0},
        {"0 is tested last", {'0', '9'}, 0, 9, 0, 0},
        {"other keys do nothing", {'E', vk::Space, vk::Return}, 0, 0, 0, 1},
    };
    for (const PracticeCase& c : cases) {
        SetUp();
        scene->state.showHitBoxes = c.showHitBoxesBefore;
        Hold(c.keys);
        scene->Update(keys);
        EXPECT_EQ(scene->state.level, c.level) << c.name;
        EXPECT_EQ(scene->state.showHitBoxes, c.showHitBoxes) << c.name;
        EXPECT_EQ(scene->state.recordEnabled, c.recordEnabled) << c.name;
        // The normal countdown from 300: choosing a level does not restart the timer.
        EXPECT_EQ(scene->state.levelTimer, 299) << c.name;
    }
}

TEST_F(GameRulesTest, QDoesNotRestoreRecording) {
    Hold({'W'});
    scene->Update(keys);
    // Q is held in an update of its own, because W wins when both are down. Hiding the boxes
    // leaves recording off for the rest of the run.
    Hold({'Q'});
    scene->Update(keys);
    EXPECT_EQ(scene->state.showHitBoxes, 0);
    EXPECT_EQ(scene->state.recordEnabled, 0);
}

TEST_F(GameRulesTest, ChosenLevelGoesUpWhenTheRunningTimerRunsOut) {
    // The timer goes 2, 1, 0 over the three updates, so the third one raises the chosen level 4 to
    // 5 and restarts the timer.
    scene->state.levelTimer = 3;
    Hold({'5'});
    scene->Update(keys);  // timer 2, level 4
    keys = {};
    scene->state.obstacleCount = 0;
    scene->Update(keys);
    scene->state.obstacleCount = 0;
    scene->Update(keys);
    EXPECT_EQ(scene->state.level, 5);
    EXPECT_EQ(scene->state.levelTimer, 300);
}

struct RecordCase {
    const char* name;
    int key;  // held in the update before the collision, 0 for none
    uint32_t score;
    uint32_t highScoreBefore;
    bool written;
};

TEST_F(GameRulesTest, CollisionRecordsOnlyRecordedRunsAboveTheHighScore) {
    const RecordCase cases[] = {
        {"a recorded run above the record", 0, 500, 499, true},
        {"the first record of all", 0, 1, 0, true},
        {"equal to the record: no write", 0, 500, 500, false},
        {"below the record", 0, 10, 500, false},
        {"W stops recording", 'W', 500, 10, false},
        {"a digit stops recording", '3', 500, 10, false},
        {"compared unsigned: past 2^31 is above", 0, 0x80000000u, 5, true},
        {"compared unsigned: 5 is below 2^31", 0, 5, 0x80000000u, false},
    };
    for (const RecordCase& c : cases) {
        SetUp();
        // The scratch directory is shared by all the cases, so a file left by an earlier one would
        // make the check for "no write" fail.
        std::filesystem::remove(store::kHighScoreFile);
        // Sets the record in memory without creating the file, so the file can exist below only if
        // the collision wrote it.
        fixture::Record().SetBest(c.highScoreBefore);
        Hold(c.key ? std::vector<int>{c.key} : std::vector<int>{});
        scene->Update(keys);
        keys = {};
        // Set after the key's update and before the collision, so that the collision compares
        // exactly this score with the record.
        scene->state.score = c.score;
        PlaceAlone(kBottom, 20, 130);
        scene->Update(keys);
        ASSERT_EQ(scene->state.hitTimer, 1) << c.name;
        EXPECT_EQ(fixture::Record().Best(), c.written ? c.score : c.highScoreBefore) << c.name;
        EXPECT_EQ(std::filesystem::exists(store::kHighScoreFile), c.written) << c.name;
        if (c.written) {
            // The record in memory is wiped first, so the score can only come back from the file.
            fixture::Record().SetBest(0);
            fixture::Record().Load();
            EXPECT_EQ(fixture::Record().Best(), c.score) << c.name;
        }
    }
}

struct PassCase {
    const char* name;
    ObstacleKind kind;
    int32_t x;  // after this update's move
    int32_t y;
    int32_t level;
    uint32_t points;
    bool collides;
};

// Points are 200 * (level + 1) divided by a divisor, fractions dropped. The rows fit a divisor of
// y - 31 for a bottom tree and 380 - y for a top tree: y = 181 gives 200 / 150 = 1. A tree's box
// spans x + 50 to x + 60, the right end excluded; it starts at y + 49 for a bottom tree and ends
// at y + 220 for a top one.
TEST_F(GameRulesTest, NearMissPointsAndCollisions) {
    // The hero's box is x 50..90, y 160..180 (hero at 10, 130).
    const PassCase cases[] = {
        {"just clear of a bottom tree: 200/100", kBottom, 20, 131, 0, 2, false},
        {"just clear at level 4: 1000/100", kBottom, 20, 131, 4, 10, false},
        {"a wider gap truncates: 200/150", kBottom, 20, 181, 0, 1, false},
        {"far above a low tree", kBottom, 20, 330, 0, 0, false},
        {"one pixel into a bottom tree", kBottom, 20, 130, 0, 0, true},
        {"under a top tree at level 0: 200/440", kTop, 20, -60, 0, 0, false},
        {"under a top tree at level 1: 400/440", kTop, 20, -60, 1, 0, false},
        {"under a top tree at level 2: 600/440", kTop, 20, -60, 2, 1, false},
        {"under a top tree at level 9: 2000/440", kTop, 20, -60, 9, 4, false},
        {"one pixel into a top tree", kTop, 20, -59, 0, 0, true},
        {"box starts where the hero's ends", kBottom, 40, 130, 0, 0, false},
        {"box ends where the hero's starts", kBottom, -10, 130, 0, 0, false},
        {"box overlaps the hero's last column", kBottom, 39, 130, 0, 0, true},
        {"a zero divisor counts as one", kTop, 20, 380, 0, 200, false},
    };
    for (const PassCase& c : cases) {
        SetUp();
        scene->state.level = c.level;
        // Comes after the level is set, because the tree's start is worked out from that level's
        // speed.
        PlaceAlone(c.kind, c.x, c.y);
        scene->Update(keys);
        EXPECT_EQ(scene->state.score, c.points) << c.name;
        EXPECT_EQ(scene->state.hitTimer, c.collides ? 1 : 0) << c.name;
    }
}

TEST_F(GameRulesTest, PointsComeOnEveryUpdateOfThePass) {
    PlaceAlone(kBottom, 85, 131);  // box 135..145 after the move: not yet over the hero's
    int32_t scored = 0;
    // The eight updates take the tree through x = 85, 70, 55, 40, 25, 10, -5 and -20. At 40 its
    // box starts where the hero's ends, which does not count.
    for (int i = 0; i < 8; ++i) {
        const uint32_t before = scene->state.score;
        // Renewed before each update, so that no second tree joins and adds points.
        scene->state.spawnDelay = 5;
        scene->Update(keys);
        if (scene->state.score > before) ++scored;
    }
    // The hero's box columns 50..90 meet the tree's for x in (-10, 40): x = 25, 10 and -5.
    EXPECT_EQ(scored, 3);
    EXPECT_EQ(scene->state.score, 6u);
}

TEST_F(GameRulesTest, ScoreWrapsAt32Bits) {
    scene->state.score = 0xFFFFFFFFu;
    PlaceAlone(kBottom, 20, 131);
    scene->Update(keys);
    // The pass is worth 2 points: 0xFFFFFFFF + 1 is 0, and one more is 1.
    EXPECT_EQ(scene->state.score, 1u);
}

// Removal does not keep the order of the trees, so an index taken before an update may name
// another tree after it. The limit is -120 itself: a tree that reaches it goes, one at -119 stays.
TEST_F(GameRulesTest, RemovedTreeGivesItsSlotToTheLastOne) {
    scene->state.obstacleCount = 3;
    scene->state.obstacles[0] = {kBottom, -105, 300};  // reaches -120: removed
    scene->state.obstacles[1] = {kBottom, 300, 300};
    scene->state.obstacles[2] = {kTop, 400, -200};
    scene->state.spawnDelay = 5;
    scene->Update(keys);
    ASSERT_EQ(scene->state.obstacleCount, 2);
    // The last tree moved into slot 0 this update and was not moved again.
    EXPECT_EQ(scene->state.obstacles[0].kind, kTop);
    EXPECT_EQ(scene->state.obstacles[0].x, 400);
    EXPECT_EQ(scene->state.obstacles[1].x, 285);

    // A tree at -119 stays; the last slot itself can go too.
    scene->state.obstacles[0] = {kBottom, -104, 300};
    scene->state.obstacles[1] = {kBottom, -105, 300};
    scene->state.spawnDelay = 5;
    scene->Update(keys);
    ASSERT_EQ(scene->state.obstacleCount, 1);
    EXPECT_EQ(scene->state.obstacles[0].x, -119);
}

// In the first update ouchY keeps its resting place of 360. It then jumps to 26 and rises by 3 an
// update until it stops at 2. Meanwhile the hero drifts 15 to the left in each of the twelve
// updates.
TEST_F(GameRulesTest, OuchPictureSlidesInThenWaits) {
    scene->state.hitTimer = 1;
    std::vector<int32_t> ouchY;
    for (int i = 0; i < 12; ++i) {
        scene->state.obstacleCount = 0;
        scene->Update(keys);
        ouchY.push_back(scene->state.ouchY);
    }
    EXPECT_EQ(ouchY, (std::vector<int32_t>{360, 26, 23, 20, 17, 14, 11, 8, 5, 2, 2, 2}));
    EXPECT_EQ(scene->state.heroX, 10 - 12 * 15);
}

TEST_F(GameRulesTest, ScoreStaysAfterTheCollision) {
    scene->state.hitTimer = 1;
    scene->state.score = 7;
    // The hero has drifted to x = -100 (box -60..-20), level with a tree it passes over.
    PlaceAlone(kBottom, -100, 131);
    // The update drifts the hero 15 to the left, so it starts that much further right. At y = 131
    // the tree would give 2 points if no collision had happened yet.
    scene->state.heroX = -100 + 15;
    scene->Update(keys);
    EXPECT_EQ(scene->state.score, 7u);
}

// Pictures drawn from small fixtures into a real back buffer.
class GameDrawTest : public GameRulesTest {
protected:
    // Differs from the colours of the pictures below, so a pixel that still has it was not drawn
    // on.
    static constexpr uint32_t kPaper = 0xABCDEF;  // the surface before a draw

    void SetUp() override {
        fixture::Use();
        Pictures();
        // The scene is constructed in here, so the pictures must already be installed by the two
        // calls above.
        GameRulesTest::SetUp();
        Clear();
    }
    void TearDown() override {
        fixture::Restore();
        GameRulesTest::TearDown();
    }
    // Called from SetUp and not from a constructor, so the override of the derived fixture is the
    // one that runs.
    virtual void Pictures() {}
    static void Clear() {
        std::fill(fixture::Surface().pixels.begin(), fixture::Surface().pixels.end(), kPaper);
    }
    static uint32_t At(int32_t x, int32_t y) { return fixture::Surface().at(x, y); }

    // Palette entry i of the coded fixtures.
    static uint32_t Code(int i) { return 0x200000u | static_cast<uint32_t>(i) << 8; }
    // Each entry carries its index in the green byte, for example 0x200500 for 5. A pixel read
    // back from the surface so tells which source pixel was drawn there.
    static std::vector<uint32_t> CodePalette() {
        std::vector<uint32_t> palette;
        for (int i = 0; i < 256; ++i) palette.push_back(Code(i));
        return palette;
    }
};

// The picture is twice as wide as the 480-pixel screen. Columns 256 apart share a code, so a probe
// tells a column only up to a multiple of 256.
class GameBackgroundTest : public GameDrawTest {
    void Pictures() override {
        // Column c of the background is coded c mod 256.
        fixture::Pictures()["BACK"] =
            fixture::MakeDib(960, 360, CodePalette(), [](int32_t x, int32_t) { return x % 256; });
    }
};

TEST_F(GameBackgroundTest, ScrollWrapsAtThePictureWidth) {
    struct Case {
        int32_t before;
        int32_t level;
        int32_t after;
    };
    // The scroll loses 30 an update at level 0 and 120 at level 9, and 960 is added once it
    // reaches -960: -950 - 30 = -980 becomes -20, and -930 - 30 = -960 becomes 0.
    const Case cases[] = {{0, 0, -30}, {-950, 0, -20}, {-930, 0, 0}, {-900, 9, -60}, {-840, 9, 0}};
    for (const Case& c : cases) {
        scene->scrollX = c.before;
        scene->state.level = c.level;
        scene->Update(keys);
        EXPECT_EQ(scene->scrollX, c.after) << c.before << " at level " << c.level;
    }
}

TEST_F(GameBackgroundTest, TwoCopiesMeetWithoutAGap) {
    struct Case {
        int32_t scrollX;
        int32_t screenX;
        int column;
    };
    // Screen column x shows picture column x - scrollX, less 960 when that is past the end. At a
    // scroll of -500, x = 459 shows column 959 and x = 460 shows column 0 of the second copy.
    const Case cases[] = {{0, 0, 0}, {0, 479, 479}, {-959, 0, 959}, {-959, 1, 0}, {-959, 479, 478},
                          {-500, 459, 959}, {-500, 460, 0}};
    for (const Case& c : cases) {
        Clear();
        scene->scrollX = c.scrollX;
        scene->Draw();
        EXPECT_EQ(At(c.screenX, 100), Code(c.column % 256)) << "scroll " << c.scrollX << " x " << c.screenX;
    }
}

TEST_F(GameBackgroundTest, UpdateThatEndsTheGameOnlyScrollsAndDrifts) {
    scene->state.hitTimer = 199;
    scene->state.obstacleCount = 1;
    scene->state.obstacles[0] = {kBottom, 300, 300};
    // No delay is left to hold a spawn back, so the count of 1 below shows that the update stopped
    // before spawning.
    scene->state.spawnDelay = 0;
    scene->state.animCounter = 2;
    EXPECT_EQ(scene->Update(keys), kGoToTitle);
    EXPECT_EQ(scene->state.hitTimer, 202);
    EXPECT_EQ(scene->scrollX, -30);
    EXPECT_EQ(scene->state.heroX, -5);
    EXPECT_EQ(scene->state.animCounter, 2);
    EXPECT_EQ(scene->state.obstacles[0].x, 300);
    EXPECT_EQ(scene->state.obstacleCount, 1);
    EXPECT_EQ(scene->state.levelTimer, 300);
    // It keeps asking, so a catch-up frame cannot lose the request.
    EXPECT_EQ(scene->Update(keys), kGoToTitle);
    EXPECT_EQ(scene->Update(keys), kGoToTitle);
}

class GameReadoutTest : public GameDrawTest {
    void Pictures() override {
        // Digit d is coded d + 1 over its whole 15-pixel cell.
        fixture::Add("NUMBER", fixture::MakeDib(150, 21, CodePalette(), [](int32_t x, int32_t) { return x / 15 + 1; }),
                     150, 21);
        fixture::Add("LEVELUP", fixture::Solid(150, 32, 0xFF0000), 150, 32);
    }
};

TEST_F(GameReadoutTest, ScoreShowsAsEightOrNineDigits) {
    struct Case {
        const char* name;
        uint32_t score;
        const char* glyphs;  // what positions 0..8 show; ' ' for nothing
    };
    // The digits are those of the score read as a signed number, padded with zeros to eight
    // characters and cut after nine. A minus sign takes a place but draws nothing: -2147483648
    // leaves position 0 empty and then shows 21474836.
    const Case cases[] = {
        {"zero is eight zeros", 0, "00000000 "},
        {"below 10^8 keeps the ninth place empty", 12345, "00012345 "},
        {"nine digits use the ninth place", 123456789, "123456789"},
        {"ten digits show their first nine", 1234567890, "123456789"},
        {"past 2^31 shows as negative, without the sign", 0x80000000u, " 21474836"},
        {"all ones is -1", 0xFFFFFFFFu, " 0000001 "},
    };
    for (const Case& c : cases) {
        Clear();
        scene->state.score = c.score;
        scene->Draw();
        for (int k = 0; k < 9; ++k) {
            // The glyph for digit d is coded d + 1. The probe is the middle of a 15-pixel cell,
            // and the cells start at x = 80.
            const uint32_t expected = c.glyphs[k] == ' ' ? kPaper : Code(c.glyphs[k] - '0' + 1);
            EXPECT_EQ(At(80 + 15 * k + 7, 10), expected) << c.name << ", position " << k;
        }
        EXPECT_EQ(At(80 + 15 * 9 + 7, 10), kPaper) << c.name;
        EXPECT_EQ(At(87, 21), kPaper) << c.name << ": 21 rows high";
    }
}

TEST_F(GameReadoutTest, BannerBlinksForEightyDrawnFrames) {
    scene->bannerTimer = 1;
    std::string shown;
    // Draw advances the banner timer, so no update is needed. The four frames beyond 80 show that
    // the banner does not start again by itself.
    for (int frame = 1; frame <= 84; ++frame) {
        Clear();
        scene->Draw();
        shown += At(10, 340) == 0xFF0000 ? '#' : '.';
    }
    // Timer 1..3 on, 4..7 off, 8..11 on, ..., 80 on; then it is back to 0.
    std::string expected;
    for (int t = 1; t <= 80; ++t) expected += t % 8 < 4 ? '#' : '.';
    expected += "....";
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(scene->bannerTimer, 0);
}

class GameSpriteTest : public GameDrawTest {
    void Pictures() override {
        fixture::Add("KIPPEL1", fixture::Solid(100, 66, 0x111111), 100, 66);
        fixture::Add("KIPPEL2", fixture::Solid(100, 66, 0x222222), 100, 66);
        fixture::Add("ITETE", fixture::Solid(480, 360, 0x333333), 480, 360);
    }
};

class GameHitBoxTest : public GameDrawTest {
    void Pictures() override {
        // The overlay is coded (column + row) mod 256, so a probe shows which source pixel
        // landed on it.
        fixture::Add("BLEND",
                     fixture::MakeDib(300, 300, CodePalette(), [](int32_t x, int32_t y) { return (x + y) % 256; }),
                     300, 300);
    }
};

TEST_F(GameSpriteTest, HeroShowsTheRaisedWingsOneUpdateInFour) {
    for (int32_t counter = 1; counter <= 4; ++counter) {
        scene->state.animCounter = counter;
        scene->Draw();
        // The probe lies inside the hero's 100 x 66 picture, which has its corner at 10, 130.
        EXPECT_EQ(At(60, 160), counter < 2 ? 0x111111u : 0x222222u) << counter;
    }
}

TEST_F(GameSpriteTest, OuchPictureOnlyAfterACollision) {
    // Already moved onto the screen, so that only hitTimer decides whether the picture is drawn.
    scene->state.ouchY = 26;
    scene->Draw();
    EXPECT_NE(At(240, 300), 0x333333u);
    scene->state.hitTimer = 1;
    scene->Draw();
    EXPECT_EQ(At(240, 26), 0x333333u);
    EXPECT_NE(At(240, 25), 0x333333u);
}

TEST_F(GameHitBoxTest, HitBoxesAreAnchoredToTheirCornersWhenClipped) {
    scene->state.showHitBoxes = 1;
    scene->state.obstacleCount = 2;
    scene->state.obstacles[0] = {kTop, -55, -100};     // box x -5..5, y -100..120
    scene->state.obstacles[1] = {kBottom, 200, 101};  // box x 250..260, y 150..360
    scene->Draw();
    struct Probe {
        int32_t x;
        int32_t y;
        int code;  // -1: not covered
    };
    // A code is the column plus the row within the box, counted from its real corner even when
    // that is off the screen. The first box starts at -5, -100, so screen pixel 0, 0 must show 5 +
    // 100; an overlay moved to the visible corner would show 0 there.
    const Probe probes[] = {
        {0, 0, 5 + 100},        // clipped corner: source column 5, row 100
        {4, 119, 9 + 219},      // last pixel of the clipped box
        {5, 50, -1},            // right of it
        {0, 120, -1},           // below it
        {250, 150, 0},          // the bottom tree's box from its own corner
        {259, 359, (9 + 209) % 256},
        {260, 200, -1},
        {50, 160, 0},           // the hero's 40 x 20 box
        {89, 179, 39 + 19},
        {90, 170, -1},
        {70, 180, -1},
    };
    for (const Probe& p : probes) {
        const uint32_t expected = p.code < 0 ? kPaper : Code(p.code);
        EXPECT_EQ(At(p.x, p.y), expected) << p.x << ", " << p.y;
    }
    // Q hides them again.
    Hold({'Q'});
    scene->Update(keys);
    // This fixture adds no background picture that would cover the boxes of the first draw, so
    // they must be wiped before checking that they are not drawn again.
    Clear();
    scene->Draw();
    EXPECT_EQ(At(50, 160), kPaper);
}

}  // namespace
