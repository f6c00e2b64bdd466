#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// Keys a restless player might hold, from a seed: a start key on the title after a short
// look, then in play the arrows (or nothing) for a few frames to a second or so at a time,
// now and then another letter, F1/F2, or a practice key (W, Q, a digit). The numbers come
// from a generator of its own, never the game's, so that the game's draws stay its own.
class RandomKeys {
public:
    explicit RandomKeys(uint64_t seed) : state_(seed) {}

    // The keys held from `update` on (called once a frame, updates increasing).
    const std::vector<int>& At(int64_t update, bool inGame);

private:
    uint64_t Next();                      // splitmix64
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    void Choose(bool inGame);

    uint64_t state_;
    bool wasInGame_ = false;
    bool looking_ = false;  // on the title: looking, or holding a start key
    int64_t until_ = 0;  // the held keys change at this update
    std::vector<int> held_;
};

}  // namespace sim
