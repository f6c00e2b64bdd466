#include "replay/game_state.h"

namespace replay {

namespace {

// Each value as 4 little-endian bytes, the whole summed in one CRC-32.
class Digest {
public:
    void operator()(const char*, uint32_t v) {
        uint8_t* at = bytes_ + size_;
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
        at[2] = static_cast<uint8_t>(v >> 16);
        at[3] = static_cast<uint8_t>(v >> 24);
        size_ += 4;
    }
    void operator()(const char* name, int32_t v) { (*this)(name, static_cast<uint32_t>(v)); }
    void operator()(const char* name, const game::Obstacle& o) {
        (*this)(name, static_cast<int32_t>(o.kind));
        (*this)(name, o.x);
        (*this)(name, o.y);
    }
    uint32_t Value() const { return Crc32(bytes_, size_); }

private:
    // Room for every field with every slot in play: State holds only 4-byte numbers.
    uint8_t bytes_[sizeof(game::State)];
    size_t size_ = 0;
};

}  // namespace

uint32_t StateDigest(const game::State& state) {
    Digest d;
    game::VisitFields(state, d);
    return d.Value();
}

}  // namespace replay

