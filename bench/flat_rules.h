#pragma once

#include <cstdint>

#include "game/level_tables.h"
#include "replay/format.h"

// The floor the verifier is measured against: the rules' arithmetic written flat, for this
// benchmark only. One function, every number a local, the trees in arrays of their own, no
// events, no digest, no check but the score and the length. It must give the rules' score
// for the same keys (bench_replay says when it does not); the game never runs it.
namespace flat {

struct Outcome {
    uint32_t score = 0;
    uint32_t updates = 0;  // to the update that asks for the title
};

inline Outcome Play(const replay::Replay& r) {
    using namespace game;
    uint32_t random = r.startState;
    auto next = [&random] {
        random = random * 214013u + 2531011u;
        return static_cast<int32_t>((random >> 16) & 0x7FFF);
    };
    int32_t level = 0, recordEnabled = 1, levelTimer = kLevelLength, count = 0, spawnDelay = 0;
    int32_t hitTimer = 0, heroX = kHeroX, heroY = kHeroStartY;
    uint32_t score = 0;
    int32_t treeX[kObstacleSlots], treeY[kObstacleSlots];
    bool treeTop[kObstacleSlots];
    bool nextTop = false, lastTop = false;
    int32_t nextY = 200, lastY = 0;
    uint32_t update = 0;
    for (const replay::KeyRun& run : r.keys) {
        const uint16_t keys = run.keys;
        for (uint32_t n = 0; n < run.length; ++n) {
            ++update;
            if (hitTimer == 0) {
                if (keys & kKeyUp) heroY -= heroSpeed[level];
                if (keys & kKeyDown) heroY += heroSpeed[level];
                heroY = heroY < kHeroMinY ? kHeroMinY : heroY > kHeroMaxY ? kHeroMaxY : heroY;
            } else {
                heroX -= obstacleSpeed[level];
                hitTimer += 3;
                if (hitTimer > 200) return {score, update};
            }
            const int32_t speed = obstacleSpeed[level];
            const int32_t points = (level + 1) * 200;
            // The trees are as wide as each other: level with the hero is one range of x.
            const uint32_t firstLevel = static_cast<uint32_t>(heroX + heroHitBox.left - bottomObstacleHitBox.right + 1);
            constexpr uint32_t span = (heroHitBox.right - bottomObstacleHitBox.left) -
                                      (heroHitBox.left - bottomObstacleHitBox.right) - 1;
            for (int32_t i = 0; i < count; ++i) {
                treeX[i] -= speed;
                if (treeX[i] <= kObstacleGoneX) {
                    --count;
                    treeX[i] = treeX[count];
                    treeY[i] = treeY[count];
                    treeTop[i] = treeTop[count];
                }
                const int32_t x = treeX[i], y = treeY[i];
                if (static_cast<uint32_t>(x) - firstLevel >= span) continue;
                const HitBox& box = treeTop[i] ? topObstacleHitBox : bottomObstacleHitBox;
                if (y + box.top < heroY + heroHitBox.bottom && y + box.bottom > heroY + heroHitBox.top) hitTimer = 1;
                if (hitTimer == 0) {
                    int32_t d = treeTop[i] ? box.bottom - y + heroHitBox.top + heroY
                                           : (y + box.top) - heroY + heroHitBox.bottom;
                    score += static_cast<uint32_t>(points / (d == 0 ? 1 : d));
                }
            }
            if (spawnDelay != 0) {
                --spawnDelay;
            } else if (count < kMaxObstacles) {
                treeX[count] = kObstacleEntryX;
                treeY[count] = nextY;
                treeTop[count] = nextTop;
                ++count;
                lastTop = nextTop;
                lastY = nextY;
                for (;;) {
                    nextTop = next() % 2 != 0;
                    const int32_t h = next() % 230 + 30;
                    nextY = nextTop ? h - 260 : 360 - h;
                    spawnDelay = spawnDelayMin[level] + next() % (spawnDelayMax[level] - spawnDelayMin[level]);
                    if (lastTop == nextTop) break;
                    const int32_t lead = lastTop ? 100 : 140;
                    const int32_t reach = (spawnDelay - lead / obstacleSpeed[level]) * heroSpeed[level];
                    if (!lastTop ? reach + lastY - 80 >= nextY + 260 : reach + nextY - 80 >= lastY + 260) break;
                }
            }
            if (--levelTimer == 0 && level < kTopLevel) {
                ++level;
                levelTimer = kLevelLength;
            }
            if (keys & kKeyW) recordEnabled = 0;
            for (int32_t key = 1; key <= 10; ++key) {
                if (keys & (kKeyDigit0 << (key % 10))) {
                    level = key - 1;
                    recordEnabled = 0;
                }
            }
        }
    }
    (void)recordEnabled;
    return {score, update};
}

}  // namespace flat
