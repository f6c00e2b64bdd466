#pragma once

#include <cstdint>

#include "game/level_tables.h"
#include "game/spawner.h"
#include "scene/key_snapshot.h"
#include "scene/services.h"

// The rules of play as a plain value and the one update that acts on it. No picture is in
// here: the game scene draws this state, the verifier and the server only step it.
namespace game {

enum class ObstacleKind : int32_t {
    Bottom,  // grows up from the bottom edge
    Top,     // hangs from the top edge
};

struct Obstacle {
    ObstacleKind kind = ObstacleKind::Bottom;
    int32_t x = 0;  // the picture's top left corner
    int32_t y = 0;
};

const HitBox& HitBoxOf(ObstacleKind kind);

constexpr int32_t kOuchHiddenY = 360;

// Everything the rules read or write from one update to the next.
struct State {
    uint32_t random = kFirstRandomState;  // the generator (the shell's, copied in and out)
    int32_t level = 0;
    // Kept unsigned so that a very long run wraps instead of overflowing; it is compared
    // with the high score as unsigned and shown as a signed 32-bit number.
    uint32_t score = 0;
    int32_t recordEnabled = 1;  // cleared for good by W or a digit key
    int32_t levelLength = kLevelLength;
    int32_t levelTimer = kLevelLength;
    int32_t obstacleCount = 0;
    Obstacle obstacles[kObstacleSlots];
    // The first update places a bottom tree at mid height.
    Obstacle nextObstacle = {ObstacleKind::Bottom, kObstacleEntryX, 200};  // what the next spawn places
    Obstacle lastObstacle;                                                  // what the last spawn placed
    int32_t spawnDelay = 0;
    int32_t animCounter = 0;
    int32_t hitTimer = 0;  // 0 while playing
    int32_t showHitBoxes = 0;
    int32_t heroX = kHeroX;  // the hero picture's top left corner
    int32_t heroY = kHeroStartY;
    int32_t ouchY = kOuchHiddenY;  // the ouch picture's top; it slides in after the touch
};

// The fields of the state, each once, in the replay digest's order (docs/replay.md): the
// digest, its tests and the check of that page all go through this list. visit(name, field)
// is handed each field by reference (an int32_t, a uint32_t or an Obstacle), the trees only
// while in play; S is State or const State. A field added to State and not here fails the
// test that the visited fields make up the whole State.
template <class S, class Visit>
void VisitFields(S& s, Visit&& visit) {
    visit("the generator's state", s.random);
    visit("level", s.level);
    visit("score", s.score);
    visit("the record flag", s.recordEnabled);
    visit("level length", s.levelLength);
    visit("level timer", s.levelTimer);
    visit("the number of trees", s.obstacleCount);
    for (int32_t i = 0; i < s.obstacleCount && i < kObstacleSlots; ++i) visit("each tree", s.obstacles[i]);
    visit("the prepared next tree", s.nextObstacle);
    visit("the last tree placed", s.lastObstacle);
    visit("spawn delay", s.spawnDelay);
    visit("the animation counter", s.animCounter);
    visit("the hit timer", s.hitTimer);
    visit("the hit-box switch", s.showHitBoxes);
    visit("the hero's x", s.heroX);
    visit("the hero's y", s.heroY);
    visit("the ouch picture's y", s.ouchY);
}

// The keys the rules read, one bit each (the replay file's key bits).
using Keys = uint16_t;
constexpr Keys kKeyUp = 1u << 0;
constexpr Keys kKeyDown = 1u << 1;
constexpr Keys kKeyQ = 1u << 2;
constexpr Keys kKeyW = 1u << 3;
constexpr Keys kKeyDigit0 = 1u << 4;  // digits 0..9 are bits 4..13
constexpr Keys kKnownKeys = 0x3FFF;
// The keys that stop a run counting for the record.
constexpr Keys kPracticeKeys = kKeyW | static_cast<Keys>(0x3FF * kKeyDigit0);

// The keys of a snapshot that the rules read.
Keys KeysOf(const scene::KeySnapshot& snapshot);
// A snapshot with just those keys down.
scene::KeySnapshot SnapshotOf(Keys keys);

// Who hears what an update does. Either may be null: a null sink costs no call, a null
// record saves nothing (no score beats it).
struct Hooks {
    scene::EventSink* events = nullptr;
    scene::RecordStore* record = nullptr;
};

struct StepResult {
    bool gameOver = false;  // the update that asks for the title
    bool levelUp = false;   // the level went up by its timer (the banner's cue)
};

// One update of the rules.
StepResult Step(State& state, Keys keys, const Hooks& hooks);

// Places state.nextObstacle and draws the one after it (spawner.cpp).
void SpawnObstacle(State& state);

}  // namespace game
