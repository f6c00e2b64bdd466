#include "game/rules.h"

#include <cstddef>

#include "platform/keys.h"
#include "scene/practice_keys.h"

namespace game {

namespace {

constexpr int32_t kGameOverEnd = 200;  // hitTimer past this ends the game

// The key of each bit, in bit order.
constexpr int kKeyOfBit[] = {vk::Up,         vk::Down,       'Q',            'W',
                             vk::Digit0 + 0, vk::Digit0 + 1, vk::Digit0 + 2, vk::Digit0 + 3,
                             vk::Digit0 + 4, vk::Digit0 + 5, vk::Digit0 + 6, vk::Digit0 + 7,
                             vk::Digit0 + 8, vk::Digit0 + 9};

inline void Report(const Hooks& hooks, scene::EventKind kind, uint32_t value = 0) {
    if (hooks.events != nullptr) hooks.events->Report({kind, value});
}

void MoveHero(State& s, Keys keys) {
    int32_t y = s.heroY;
    if (keys & kKeyUp) y -= heroSpeed[s.level];
    if (keys & kKeyDown) y += heroSpeed[s.level];
    if (y < kHeroMinY) y = kHeroMinY;
    if (y > kHeroMaxY) y = kHeroMaxY;
    s.heroY = y;
}

// Both kinds of tree are as wide, so whether one is level with the hero is one range of its x.
static_assert(bottomObstacleHitBox.left == topObstacleHitBox.left &&
                  bottomObstacleHitBox.right == topObstacleHitBox.right,
              "the trees' hit boxes share their left and right");

// The hot loop of a check: what does not change within the pass (the speed, the hero, the
// level's points) is read once into locals, which a store into a tree cannot alias, and what
// the pass changes (count, hit timer, score) is kept there and written back once. Most trees
// only move: the X test (OverlapX) is one unsigned compare against the hero's range.
void MoveObstacles(State& s, const Hooks& hooks) {
    const HitBox& hero = heroHitBox;
    constexpr HitBox tree = bottomObstacleHitBox;
    const int32_t speed = obstacleSpeed[s.level];
    const int32_t hx = s.heroX;
    const int32_t hy = s.heroY;
    // OverlapX(tree, x, hero, hx): hx + hero.left - tree.right < x < hx + hero.right - tree.left.
    const uint32_t firstLevel = static_cast<uint32_t>(hx + hero.left - tree.right + 1);
    constexpr uint32_t levelSpan = static_cast<uint32_t>((hero.right - tree.left) - (hero.left - tree.right) - 1);
    Obstacle* const trees = s.obstacles;
    int32_t count = s.obstacleCount;
    int32_t hitTimer = s.hitTimer;
    uint32_t score = s.score;
    for (int32_t i = 0; i < count; ++i) {
        trees[i].x -= speed;
        bool moved = true;
        if (trees[i].x <= kObstacleGoneX) {
            // The last one fills the gap; it is tested below in this same pass but not
            // moved, and the loop does not come back to it.
            trees[i] = trees[count - 1];
            --count;
            moved = false;
        }
        if (static_cast<uint32_t>(trees[i].x) - firstLevel >= levelSpan) {
            // For listeners only: a tree level with the hero before this move has gone by,
            // its near misses are over.
            if (moved && static_cast<uint32_t>(trees[i].x + speed) - firstLevel < levelSpan) {
                Report(hooks, scene::EventKind::TreePassed);
            }
            continue;
        }

        const Obstacle o = trees[i];
        const HitBox& box = HitBoxOf(o.kind);
        if (OverlapY(box, o.y, hero, hy)) {
            // The hit is met again on each update the hero still overlaps; the touch is the first.
            if (hitTimer == 0) Report(hooks, scene::EventKind::Touch, score);
            hitTimer = 1;
            if (hooks.record != nullptr && s.recordEnabled && score > hooks.record->Best()) {
                hooks.record->Save(score);
                Report(hooks, scene::EventKind::NewRecord, score);
            }
        }
        if (hitTimer == 0) {
            // The closer the pass, the smaller the divisor.
            int32_t d = o.kind == ObstacleKind::Bottom ? (o.y + box.top) - hy + hero.bottom
                                                       : box.bottom - o.y + hero.top + hy;
            if (d == 0) d = 1;
            const int32_t points = ((s.level + 1) * 200) / d;
            score += static_cast<uint32_t>(points);
            if (points > 0) Report(hooks, scene::EventKind::NearMiss, static_cast<uint32_t>(points));
        }
    }
    s.obstacleCount = count;
    s.hitTimer = hitTimer;
    s.score = score;
}

constexpr Keys BitOf(int key) {
    for (size_t bit = 0; bit < sizeof kKeyOfBit / sizeof kKeyOfBit[0]; ++bit) {
        if (kKeyOfBit[bit] == key) return static_cast<Keys>(1u << bit);
    }
    return 0;
}

// Every practice key has its bit (one without would pass unrecorded), and the keys that stop
// a run counting are the table's.
constexpr Keys PracticeBitsOfTheTable() {
    Keys keys = 0;
    for (const scene::PracticeKey& p : scene::kPracticeKeyRows) {
        if (BitOf(p.key) == 0) return 0;
        if (p.what != scene::Practice::HideHitBoxes) keys |= BitOf(p.key);
    }
    return keys;
}
static_assert(PracticeBitsOfTheTable() == kPracticeKeys, "the practice keys' bits and their table differ");

constexpr size_t kPracticeRows = sizeof scene::kPracticeKeyRows / sizeof scene::kPracticeKeyRows[0];

// Each row's bit and each bit's row, found once here: a check reads the practice keys at every
// update, and finding them there (a search of the bits for each row) cost more than the rest
// of an update.
struct PracticeRowBits {
    Keys bit[kPracticeRows] = {};
    int8_t rowOfBit[16] = {};  // -1: no row's
    Keys any = 0;              // any row's
};
constexpr PracticeRowBits RowBitsOfTheTable() {
    PracticeRowBits bits;
    for (int8_t& row : bits.rowOfBit) row = -1;
    for (size_t row = 0; row < kPracticeRows; ++row) {
        bits.bit[row] = BitOf(scene::kPracticeKeyRows[row].key);
        bits.any |= bits.bit[row];
        for (int b = 0; b < 16; ++b) {
            if (bits.bit[row] == (1u << b)) bits.rowOfBit[b] = static_cast<int8_t>(row);
        }
    }
    return bits;
}
constexpr PracticeRowBits kPracticeRowBits = RowBitsOfTheTable();

void ApplyPracticeKey(State& s, const scene::PracticeKey& p) {
    if (p.what == scene::Practice::HideHitBoxes) {
        s.showHitBoxes = 0;
        return;
    }
    if (p.what == scene::Practice::ShowHitBoxes) {
        s.showHitBoxes = 1;
    } else {
        s.level = p.level;
    }
    s.recordEnabled = 0;
}

// In the table's order: with several down the last tested wins.
void ReadPracticeKeys(State& s, Keys keys) {
    const Keys held = keys & kPracticeRowBits.any;
    if (held == 0) return;  // nearly every update of a run
#if defined(__GNUC__)
    if ((held & (held - 1)) == 0) {  // one key, as a practice run holds its level's
        ApplyPracticeKey(s, scene::kPracticeKeyRows[kPracticeRowBits.rowOfBit[__builtin_ctz(held)]]);
        return;
    }
#endif
    for (size_t row = 0; row < kPracticeRows; ++row) {
        if ((held & kPracticeRowBits.bit[row]) != 0) ApplyPracticeKey(s, scene::kPracticeKeyRows[row]);
    }
}

}  // namespace

const HitBox& HitBoxOf(ObstacleKind kind) {
    return kind == ObstacleKind::Bottom ? bottomObstacleHitBox : topObstacleHitBox;
}

Keys KeysOf(const scene::KeySnapshot& snapshot) {
    Keys keys = 0;
    for (size_t bit = 0; bit < sizeof kKeyOfBit / sizeof kKeyOfBit[0]; ++bit) {
        if (snapshot.IsDown(kKeyOfBit[bit])) keys |= static_cast<Keys>(1u << bit);
    }
    return keys;
}

scene::KeySnapshot SnapshotOf(Keys keys) {
    scene::KeySnapshot snapshot;
    for (size_t bit = 0; bit < sizeof kKeyOfBit / sizeof kKeyOfBit[0]; ++bit) {
        if (keys & (1u << bit)) snapshot.Press(kKeyOfBit[bit]);
    }
    return snapshot;
}

StepResult Step(State& s, Keys keys, const Hooks& hooks) {
    StepResult result;
    if (s.hitTimer == 0) {
        MoveHero(s, keys);
    } else {
        s.heroX -= obstacleSpeed[s.level];
        if (s.hitTimer > 3 && s.hitTimer < 30) {
            if (s.ouchY == kOuchHiddenY) Report(hooks, scene::EventKind::Ouch);
            s.ouchY = 30 - s.hitTimer;
        }
        s.hitTimer += 3;
        if (s.hitTimer > kGameOverEnd) {
            Report(hooks, scene::EventKind::GameEnd, s.score);
            result.gameOver = true;
            return result;
        }
    }

    s.animCounter = s.animCounter % 4 + 1;
    MoveObstacles(s, hooks);

    if (s.spawnDelay == 0) {
        SpawnObstacle(s);
    } else {
        --s.spawnDelay;
    }

    --s.levelTimer;
    if (s.levelTimer == 0 && s.level < kTopLevel) {
        result.levelUp = true;
        ++s.level;
        s.levelTimer = s.levelLength;
        Report(hooks, scene::EventKind::LevelUp, static_cast<uint32_t>(s.level));
    }

    ReadPracticeKeys(s, keys);
    return result;
}

}  // namespace game
