/*
 * Pins obstacle spawning to exact numbers: the generator's sequence from a state of 1, the trees
 * that follow from it, and the spacing rule that makes a candidate be drawn again. SpawnObstacle
 * places the waiting nextObstacle, which becomes lastObstacle, then draws a kind, a height and a
 * delay until SpacingAllows accepts them. The fixed expectations depend on the number and order of
 * draws, so one extra draw shifts the trees after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/game_scene.h"
#include "game/spawner.h"
#include "tests/scene_support.h"

namespace {

using game::GameScene;
using game::NextRandom;
using game::Obstacle;
using game::ObstacleKind;
using game::SpacingAllows;

class SpawnerTest : public ::testing::Test {
protected:
    // The generator state sits in the shared services. Without the reset a test would go on from
    // where the one before it stopped, and its exact values would not hold.
    void SetUp() override { fixture::Services().Reset(); }
};

Obstacle MakeObstacle(ObstacleKind kind, int32_t y) { return Obstacle{kind, game::kObstacleEntryX, y}; }
constexpr ObstacleKind kBottom = ObstacleKind::Bottom;
constexpr ObstacleKind kTop = ObstacleKind::Top;

TEST_F(SpawnerTest, GeneratorStartsFromOneWithThePublishedSequence) {
    // A value is bits 16 to 30 of the state after a step. From 1 the first step gives 1 * 214013 +
    // 2531011 = 2745024, and 2745024 / 65536 rounds down to 41.
    const std::vector<int32_t> expected = {41, 18467, 6334, 26500, 19169, 15724};
    for (const int32_t value : expected) EXPECT_EQ(NextRandom(fixture::Services().random), value);
}

TEST_F(SpawnerTest, FirstTreesOfARunAreAlwaysTheSame) {
    GameScene scene(fixture::Services().Get());  // no back buffer: the pictures stay empty, the rules do not care
    const std::vector<Obstacle> expected = {
        MakeObstacle(kBottom, 200), MakeObstacle(kBottom, 251), MakeObstacle(kBottom, 182), MakeObstacle(kBottom, 145), MakeObstacle(kBottom, 108),
        MakeObstacle(kBottom, 138), MakeObstacle(kBottom, 162), MakeObstacle(kBottom, 301), MakeObstacle(kTop, -151),
        // After the ninth, three bottom candidates fail the top-then-bottom test.
        MakeObstacle(kTop, -32),
        // The first candidate that passes it.
        MakeObstacle(kBottom, 328)};
    // The first tree, bottom 200, is the scene's own starting nextObstacle, so drawn values show
    // from the second tree on.
    for (size_t i = 0; i < expected.size(); ++i) {
        game::SpawnObstacle(scene.state);
        EXPECT_EQ(scene.state.lastObstacle.kind, expected[i].kind) << "tree " << i + 1;
        EXPECT_EQ(scene.state.lastObstacle.y, expected[i].y) << "tree " << i + 1;
        // Compared with a literal, so a change of kObstacleEntryX shows here; expected[i].x comes
        // from that constant and is not used.
        EXPECT_EQ(scene.state.lastObstacle.x, 490) << "tree " << i + 1;
    }
    EXPECT_EQ(scene.state.obstacleCount, 11);
}

TEST_F(SpawnerTest, FirstSpawnRejectsTheTopCandidateAndTakesTheBottomOne) {
    GameScene scene(fixture::Services().Get());
    game::SpawnObstacle(scene.state);
    // (4 - 140/15) * 10 + 200 - 80 = 70 < -163 + 260: redrawn.
    EXPECT_FALSE(SpacingAllows(MakeObstacle(kBottom, 200), MakeObstacle(kTop, -163), 4, 0));
    EXPECT_EQ(scene.state.nextObstacle.kind, kBottom);
    EXPECT_EQ(scene.state.nextObstacle.y, 251);
    EXPECT_EQ(scene.state.spawnDelay, 4);
    // The refused candidate and the accepted one take three draws each. The unsigned arithmetic
    // wraps at 2^32, as the generator's state does.
    uint32_t sixDraws = 1;
    for (int i = 0; i < 6; ++i) sixDraws = sixDraws * 214013u + 2531011u;
    EXPECT_EQ(scene.state.random, sixDraws);
}

// One question to the rule: may next follow last, given the delay before it and the level that
// sets the speeds?
struct SpacingCase {
    const char* name;
    Obstacle last;
    Obstacle next;
    int32_t delay;
    int32_t level;
    bool accepted;
};

TEST_F(SpawnerTest, SpacingRuleTable) {
    // Level 0 uses speed 15 and heroSpeed 10, level 9 uses 35 and 18. The division rounds down
    // before the subtraction: at delay 9 the first case gives (9 - 9) * 10 + 200 - 80 = 120, equal
    // to -140 + 260, and equality passes.
    const SpacingCase cases[] = {
        // Bottom then top: (delay - 140/speed) * heroSpeed + last.y - 80 >= next.y + 260.
        {"top after bottom exactly at the margin", MakeObstacle(kBottom, 200), MakeObstacle(kTop, -140), 9, 0, true},
        {"top after bottom one pixel too low", MakeObstacle(kBottom, 200), MakeObstacle(kTop, -139), 9, 0, false},
        {"level 9 reach term is -72", MakeObstacle(kBottom, 330), MakeObstacle(kTop, -82), 0, 9, true},
        {"level 9 one pixel short", MakeObstacle(kBottom, 330), MakeObstacle(kTop, -81), 0, 9, false},
        // Top then bottom, the mirror: (delay - 100/speed) * heroSpeed + next.y - 80 >= last.y + 260.
        {"bottom after top exactly at the margin", MakeObstacle(kTop, -151), MakeObstacle(kBottom, 189), 6, 0, true},
        {"bottom after top one pixel too high", MakeObstacle(kTop, -151), MakeObstacle(kBottom, 188), 6, 0, false},
        {"a longer delay gives reach", MakeObstacle(kTop, -151), MakeObstacle(kBottom, 159), 9, 0, true},
        {"100/35 rounds down to 2 at level 9", MakeObstacle(kTop, -230), MakeObstacle(kBottom, 146), 0, 9, true},
        {"level 9 mirror one pixel short", MakeObstacle(kTop, -230), MakeObstacle(kBottom, 145), 0, 9, false},
        {"first candidate tested after the ninth tree", MakeObstacle(kTop, -151), MakeObstacle(kBottom, 147), 1, 0, false},
        // Same kinds always pass.
        {"bottom after bottom", MakeObstacle(kBottom, 101), MakeObstacle(kBottom, 330), 0, 9, true},
        {"top after top", MakeObstacle(kTop, -1), MakeObstacle(kTop, -230), 0, 9, true},
    };
    for (const SpacingCase& c : cases) {
        EXPECT_EQ(SpacingAllows(c.last, c.next, c.delay, c.level), c.accepted) << c.name;
    }
}

TEST_F(SpawnerTest, EveryLevelDrawsHeightsAndDelaysInRange) {
    for (int32_t level = 0; level < game::kLevelCount; ++level) {
        GameScene scene(fixture::Services().Get());
        scene.state.level = level;
        for (int i = 0; i < 200; ++i) {
            // Emptying the list each time keeps the full-list rule out of this test, however many
            // rounds the loop runs.
            scene.state.obstacleCount = 0;
            game::SpawnObstacle(scene.state);
            const Obstacle& o = scene.state.nextObstacle;
            if (o.kind == kBottom) {
                EXPECT_TRUE(o.y >= 101 && o.y <= 330) << o.y;
            } else {
                EXPECT_TRUE(o.y >= -230 && o.y <= -1) << o.y;
            }
            EXPECT_GE(scene.state.spawnDelay, game::spawnDelayMin[level]);
            // The upper bound is exclusive: a delay may equal the minimum but not the maximum.
            EXPECT_LT(scene.state.spawnDelay, game::spawnDelayMax[level]);
            // lastObstacle is the tree just placed and o the one that waits behind it, so this is
            // the very pair the redraw loop had to settle.
            EXPECT_TRUE(SpacingAllows(scene.state.lastObstacle, o, scene.state.spawnDelay, level));
        }
    }
}

TEST_F(SpawnerTest, FullListPlacesNothingAndDrawsNothing) {
    GameScene scene(fixture::Services().Get());
    scene.state.obstacleCount = game::kMaxObstacles;
    scene.state.spawnDelay = 0;
    const Obstacle before = scene.state.nextObstacle;
    game::SpawnObstacle(scene.state);
    EXPECT_EQ(scene.state.obstacleCount, 255);
    EXPECT_EQ(scene.state.spawnDelay, 0);
    EXPECT_EQ(scene.state.nextObstacle.y, before.y);
    // The state is still the starting 1, so a refused call leaves the random sequence where it
    // was.
    EXPECT_EQ(scene.state.random, 1u);
    // One below full still places, into the last usable slot.
    scene.state.obstacleCount = 254;
    // The refused call kept the waiting tree, so it is the starting one, at 200, that lands in
    // slot 254, the last of 255.
    game::SpawnObstacle(scene.state);
    EXPECT_EQ(scene.state.obstacleCount, 255);
    EXPECT_EQ(scene.state.obstacles[254].y, 200);
}

}  // namespace
