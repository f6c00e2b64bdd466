#include "replay/game_state.h"

namespace replay {

namespace {

// Each value as 4 little-endian bytes into one CRC-32.
class Digest {
public:
    void operator()(const char*, uint32_t v) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        crc_ = Crc32(bytes, sizeof bytes, crc_);
    }
    void operator()(const char* name, int32_t v) { (*this)(name, static_cast<uint32_t>(v)); }
    void operator()(const char* name, const game::Obstacle& o) {
        (*this)(name, static_cast<int32_t>(o.kind));
        (*this)(name, o.x);
        (*this)(name, o.y);
    }
    uint32_t Value() const { return crc_; }

private:
    uint32_t crc_ = 0;
};

}  // namespace

uint32_t StateDigest(const game::State& state) {
    Digest d;
    game::VisitFields(state, d);
    return d.Value();
}

}  // namespace replay

