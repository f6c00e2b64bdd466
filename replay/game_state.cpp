#include "replay/game_state.h"

#include "platform/keys.h"
#include "replay/format.h"
#include "scene/practice_keys.h"

namespace replay {

namespace {

// The key of each bit, in bit order.
constexpr int kKeyOfBit[] = {vk::Up,         vk::Down,       'Q',            'W',
                             vk::Digit0 + 0, vk::Digit0 + 1, vk::Digit0 + 2, vk::Digit0 + 3,
                             vk::Digit0 + 4, vk::Digit0 + 5, vk::Digit0 + 6, vk::Digit0 + 7,
                             vk::Digit0 + 8, vk::Digit0 + 9};

// Every practice key has its bit: one the file could not hold would pass unrecorded.
constexpr bool EveryPracticeKeyHasABit() {
    for (const scene::PracticeKey& p : scene::kPracticeKeys) {
        bool found = false;
        for (const int key : kKeyOfBit) found = found || key == p.key;
        if (!found) return false;
    }
    return true;
}
static_assert(EveryPracticeKeyHasABit(), "a practice key without a bit in the replay's keys");

class Digest {
public:
    void Add(int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        crc_ = Crc32(bytes, sizeof bytes, crc_);
    }
    void Add(const game::Obstacle& o) {
        Add(static_cast<int32_t>(o.kind));
        Add(o.x);
        Add(o.y);
    }
    uint32_t Value() const { return crc_; }

private:
    uint32_t crc_ = 0;
};

}  // namespace

uint16_t KeysOf(const scene::KeySnapshot& snapshot) {
    uint16_t keys = 0;
    for (size_t bit = 0; bit < sizeof kKeyOfBit / sizeof kKeyOfBit[0]; ++bit) {
        if (snapshot.IsDown(kKeyOfBit[bit])) keys |= static_cast<uint16_t>(1u << bit);
    }
    return keys;
}

scene::KeySnapshot SnapshotOf(uint16_t keys) {
    scene::KeySnapshot snapshot;
    for (size_t bit = 0; bit < sizeof kKeyOfBit / sizeof kKeyOfBit[0]; ++bit) {
        if (keys & (1u << bit)) snapshot.Press(kKeyOfBit[bit]);
    }
    return snapshot;
}

uint32_t StateDigest(const game::GameScene& game, uint32_t randomState) {
    Digest d;
    d.Add(static_cast<int32_t>(randomState));
    d.Add(game.level);
    d.Add(static_cast<int32_t>(game.score));
    d.Add(game.recordEnabled);
    d.Add(game.levelLength);
    d.Add(game.levelTimer);
    d.Add(game.obstacleCount);
    for (int32_t i = 0; i < game.obstacleCount && i < game::kObstacleSlots; ++i) d.Add(game.obstacles[i]);
    d.Add(game.nextObstacle);
    d.Add(game.lastObstacle);
    d.Add(game.spawnDelay);
    d.Add(game.animCounter);
    d.Add(game.hitTimer);
    d.Add(game.showHitBoxes);
    d.Add(game.heroFrame1.x);
    d.Add(game.heroFrame1.y);
    d.Add(game.ouchPicture.y);
    return d.Value();
}

uint32_t RuleFlags(const game::GameScene& game, uint32_t soFar) {
    uint32_t flags = soFar;
    if (!game.recordEnabled) flags |= kPracticeUsed;
    if (game.showHitBoxes) flags |= kHitBoxesShown;
    return flags;
}

uint16_t KeyFeed::Next() {
    while (run_ < runs_.size() && usedOfRun_ >= runs_[run_].length) {
        ++run_;
        usedOfRun_ = 0;
    }
    if (run_ == runs_.size()) return 0;
    ++usedOfRun_;
    return runs_[run_].keys;
}

}  // namespace replay
