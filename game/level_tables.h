#pragma once

#include <cstdint>

// The game's difficulty and collision geometry: fixed data, read by the update, the spawner
// and the hit-box display, written by nobody.
namespace game {

constexpr int32_t kLevelCount = 10;
constexpr int32_t kTopLevel = kLevelCount - 1;
constexpr int32_t kLevelLength = 300;  // updates per level

// Pixels per update.
constexpr int32_t backgroundSpeed[kLevelCount] = {30, 35, 40, 46, 54, 63, 71, 83, 94, 120};
// Also the hero's reach per update in the spawner's spacing rule. Level 9 steers one
// pixel slower than level 8 on purpose.
constexpr int32_t heroSpeed[kLevelCount] = {10, 11, 12, 13, 14, 15, 17, 18, 19, 18};
// Also how fast the hero drifts after a collision, and the spacing rule's divisor.
constexpr int32_t obstacleSpeed[kLevelCount] = {15, 17, 19, 21, 23, 25, 27, 29, 31, 35};
// Updates; the delay after a spawn is drawn from min to max - 1.
constexpr int32_t spawnDelayMin[kLevelCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t spawnDelayMax[kLevelCount] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// A rectangle relative to a sprite's corner: covers x + left .. x + right (exclusive).
struct HitBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

constexpr HitBox heroHitBox = {40, 30, 80, 50};
constexpr HitBox bottomObstacleHitBox = {50, 49, 60, 259};
// Not the bottom box turned with the picture (that would be {40, 1, 50, 211}).
constexpr HitBox topObstacleHitBox = {50, 0, 60, 220};

// Strict on both axes: boxes that only share an edge do not overlap.
constexpr bool OverlapX(const HitBox& a, int32_t ax, const HitBox& b, int32_t bx) {
    return ax + a.left < bx + b.right && ax + a.right > bx + b.left;
}
constexpr bool OverlapY(const HitBox& a, int32_t ay, const HitBox& b, int32_t by) {
    return ay + a.top < by + b.bottom && ay + a.bottom > by + b.top;
}

constexpr int32_t kHeroX = 10;
constexpr int32_t kHeroStartY = 130;
constexpr int32_t kHeroMinY = 0;
constexpr int32_t kHeroMaxY = 290;

constexpr int32_t kObstacleEntryX = 490;
constexpr int32_t kObstacleGoneX = -120;  // removed at or left of this
constexpr int32_t kObstacleSlots = 256;
constexpr int32_t kMaxObstacles = 255;  // one slot stays unused

}  // namespace game
