#include "runner/random_keys.h"

#include "platform/keys.h"

namespace sim {

uint64_t RandomKeys::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void RandomKeys::Choose(bool inGame) {
    held_.clear();
    if (!inGame) {
        // A look at the title, then a start key for a moment; the held keys of a game that has
        // just ended may start the next one at once, as they would for a player.
        looking_ = !looking_;
        if (!looking_) {
            static const int kStart[] = {vk::Space, vk::Up, vk::Down, vk::Left, vk::Right};
            held_.push_back(Below(4) == 0 ? vk::LetterA + Below(26) : kStart[Below(5)]);
        }
        until_ += 1 + Below(looking_ ? 45 : 10);
        return;
    }
    const int roll = Below(1000);
    if (roll < 320) {
        held_.push_back(vk::Up);
    } else if (roll < 640) {
        held_.push_back(vk::Down);
    } else if (roll < 660) {
        held_ = {vk::Up, vk::Down};
    } else if (roll < 690) {
        held_.push_back(vk::LetterA + Below(26));  // a stray letter
    } else if (roll < 700) {
        held_.push_back(Below(2) == 0 ? vk::F1 : vk::F2);
    } else if (roll < 708) {
        static const int kPractice[] = {'W', 'Q', vk::Digit0};
        const int key = kPractice[Below(3)];
        held_.push_back(key == vk::Digit0 ? vk::Digit0 + Below(10) : key);
    }  // else nothing
    until_ += 1 + Below(40);
}

const std::vector<int>& RandomKeys::At(int64_t update, bool inGame) {
    if (inGame != wasInGame_) {
        wasInGame_ = inGame;
        looking_ = false;
        until_ = update;
    }
    while (until_ <= update) Choose(inGame);
    return held_;
}

}  // namespace sim
