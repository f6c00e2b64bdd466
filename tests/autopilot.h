#pragma once

#include <algorithm>
#include <cstdint>

#include "game/rules.h"

// A player for tools and benchmarks, reading the game as a player reads the screen: it steers
// for the middle of the gap ahead, a little off by the seed so that games differ, and slips
// now and then, the likelier the longer the game, so that every game ends within minutes.
namespace autopilot {

enum class Steer { Hold, Up, Down };

// The middle of the gap the trees with x in [nearest, farthest] leave for the hero's y.
inline int32_t GapMiddle(const game::State& game, int32_t nearest = -20, int32_t farthest = 200) {
    int32_t low = 0, high = 290;
    for (int32_t i = 0; i < game.obstacleCount; ++i) {
        const game::Obstacle& o = game.obstacles[i];
        if (o.x < nearest || o.x > farthest) continue;
        if (o.kind == game::ObstacleKind::Bottom) high = std::min(high, o.y - 8);
        if (o.kind == game::ObstacleKind::Top) low = std::max(low, o.y + 198);
    }
    return (low + high) / 2;
}

inline Steer Steering(const game::State& game, uint32_t seed, uint32_t update) {
    const int32_t target = GapMiddle(game) + static_cast<int32_t>(seed % 7) - 3;
    const int32_t y = game.heroY;
    if ((update * 2654435761u + seed) % 4000 < update / 600) return Steer::Up;
    return y > target + 3 ? Steer::Up : y < target - 3 ? Steer::Down : Steer::Hold;
}

}  // namespace autopilot
