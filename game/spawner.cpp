#include "game/spawner.h"

#include "game/rules.h"

namespace game {

int32_t NextRandom(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

namespace {

constexpr int32_t kScreenHeight = 360;
constexpr int32_t kObstacleHeight = 260;
constexpr int32_t kSpacingMargin = 80;
// How far ahead, in pixels of tree travel, the hero's reach is counted for each pair.
constexpr int32_t kTopAfterBottomLead = 140;
constexpr int32_t kBottomAfterTopLead = 100;

}  // namespace

bool SpacingAllows(const Obstacle& last, const Obstacle& next, int32_t delay, int32_t level) {
    if (last.kind == next.kind) return true;
    if (last.kind == ObstacleKind::Bottom) {
        // The bottom tree's top, less the margin and moved by the reach, must lie at or
        // below the top tree's lower end.
        const int32_t reach = (delay - kTopAfterBottomLead / obstacleSpeed[level]) * heroSpeed[level];
        return reach + last.y - kSpacingMargin >= next.y + kObstacleHeight;
    }
    // The mirror: the new bottom tree's top, less the margin and moved by the reach, must
    // lie at or below the top tree's lower end.
    const int32_t reach = (delay - kBottomAfterTopLead / obstacleSpeed[level]) * heroSpeed[level];
    return reach + next.y - kSpacingMargin >= last.y + kObstacleHeight;
}

void SpawnObstacle(State& s) {
    if (s.obstacleCount >= kMaxObstacles) return;  // full: try again next update
    s.obstacles[s.obstacleCount] = s.nextObstacle;
    ++s.obstacleCount;
    s.lastObstacle = s.nextObstacle;

    // Each attempt draws kind, height and delay, in that order, rejected or not.
    Obstacle& next = s.nextObstacle;
    const int32_t level = s.level;
    do {
        next.kind = (NextRandom(s.random) % 2 == 0) ? ObstacleKind::Bottom : ObstacleKind::Top;
        const int32_t h = NextRandom(s.random) % 230 + 30;
        next.y = next.kind == ObstacleKind::Bottom ? kScreenHeight - h : h - kObstacleHeight;
        s.spawnDelay = spawnDelayMin[level] + NextRandom(s.random) % (spawnDelayMax[level] - spawnDelayMin[level]);
    } while (!SpacingAllows(s.lastObstacle, next, s.spawnDelay, level));
}

}  // namespace game
