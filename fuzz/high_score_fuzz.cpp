// The record's stored form on any bytes: decoding follows the read rule (checked against a
// model written apart from the game's code), and every value survives encode then decode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "record/high_score.h"

namespace {

// The read rule, by eating the front of the text: "\r\n" gives one 0x0A, any other byte
// itself, until four bytes are produced; the bytes not produced keep `previous`.
uint32_t ModelDecode(std::string rest, uint32_t previous) {
    std::vector<uint8_t> produced;
    while (!rest.empty() && produced.size() < 4) {
        const bool pair = rest.compare(0, 2, "\r\n") == 0;
        produced.push_back(static_cast<uint8_t>(pair ? '\n' : rest[0]));
        rest.erase(0, pair ? 2 : 1);
    }
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(previous >> (8 * i));
    for (size_t i = 0; i < produced.size(); ++i) bytes[i] = produced[i];
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t Word(const uint8_t* data, size_t size) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < size; ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first four bytes are the value held before the load, the rest the file.
    const uint32_t previous = Word(data, size);
    const std::string file(reinterpret_cast<const char*>(data) + (size < 4 ? size : 4), size < 4 ? 0 : size - 4);
    Require(store::DecodeHighScore(file, previous) == ModelDecode(file, previous), "decoding follows the read rule");

    // Any value, here the file's first four bytes, comes back from its stored form, whatever
    // follows it and whatever was held before.
    const uint32_t value = Word(data + (size < 4 ? size : 4), file.size());
    const std::string stored = store::EncodeHighScore(value);
    size_t lineFeeds = 0;
    for (int i = 0; i < 4; ++i) lineFeeds += ((value >> (8 * i)) & 0xFFu) == 0x0A;
    Require(stored.size() == 4 + lineFeeds, "the stored form is 4 bytes plus one per 0x0A");
    Require(store::DecodeHighScore(stored, previous) == value, "encode then decode gives the value");
    // What follows the stored form is ignored, unless a final 0x0D meets a 0x0A and the two
    // read as one line end.
    const uint32_t expected = stored.back() == '\r' && !file.empty() && file[0] == '\n'
                                  ? (value & 0x00FFFFFFu) | 0x0A000000u
                                  : value;
    Require(store::DecodeHighScore(stored + file, ~previous) == expected, "bytes after the stored form are ignored");
    return 0;
}
