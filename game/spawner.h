#pragma once

#include <cstdint>

// The game's one random generator. It is never seeded, so the first game of every run meets
// the same trees; a second game in the same run goes on where the first left off (the shell
// keeps one state per process and hands it to every game).
namespace game {

struct Obstacle;

constexpr uint32_t kFirstRandomState = 1;  // the state at program start

// Steps the state; 0 .. 32767.
int32_t NextRandom(uint32_t& state);

// The spacing rule that keeps a bottom-then-top pair (and its mirror) passable: whether the
// hero, at this level's speed, can get from the last tree's gap to the candidate's within
// the delay. Trees of the same kind always pass.
bool SpacingAllows(const Obstacle& last, const Obstacle& next, int32_t delay, int32_t level);

}  // namespace game
