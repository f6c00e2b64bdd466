// Replays on any bytes. Read as a file: the verifier never crashes, reads nothing past the
// bytes, does work bounded by their length, and says why in one printable line; a file it
// can read has one form only (it writes back the same bytes). Read as keys: a game played on
// them and recorded as the shell does verifies, with its own score.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "game/rules.h"
#include "game/spawner.h"
#include "replay/format.h"
#include "replay/game_state.h"
#include "replay/recorder.h"
#include "replay/verify.h"

namespace {

bool OneLine(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

void AsFile(const std::string& bytes) {
    const replay::Verification v = replay::Verify(bytes);
    // Every 300 updates cost four bytes of digest.
    Require(v.updates <= bytes.size() / 4 * replay::kDigestInterval, "the work is bounded by the bytes");
    replay::Replay decoded;
    std::string why;
    const bool readable = replay::Decode(bytes, &decoded, &why);
    // Whatever the reader takes, it took in the one form the writer gives.
    if (readable) Require(replay::Encode(decoded) == bytes, "a readable file has one form only");
    if (v.verdict == replay::Verdict::Unreadable) {
        Require(OneLine(v.reason), "an unreadable file says why in one line");
        Require(v.updates == 0, "an unreadable file is not played");
        return;
    }
    Require(readable, "a file that is played can be read");
    if (v.verdict == replay::Verdict::Mismatch) {
        Require(OneLine(v.reason), "a mismatch says where in one line");
        Require(v.mismatchUpdate >= 1 && v.mismatchUpdate <= decoded.updates, "a mismatch is inside the game");
        return;
    }
    Require(v.reason.empty(), "a verified file has nothing to say");
    Require(v.score == decoded.score && v.updates == decoded.updates, "a verified file gives what it claims");
    if (decoded.updates > 1) {
        const replay::Verification capped = replay::Verify(bytes, decoded.updates - 1);
        Require(capped.verdict == replay::Verdict::Unreadable, "the cap holds");
    }
}

void AsKeys(const uint8_t* data, size_t size) {
    constexpr uint32_t kMostUpdates = 30000;
    const uint32_t start = game::kFirstRandomState + (size > 0 ? data[0] : 0);
    // The bytes are the keys of the first updates (practice keys now and then), nothing after.
    const replay::Replay played = replay::PlayRecorded(
        start,
        [data, size](uint32_t update, const game::State&) {
            const size_t i = update - 1;
            uint16_t keys = 0;
            if (i < size) keys = data[i] & 0x0F ? static_cast<uint16_t>(data[i] & 0x03) : data[i] << 4;
            return static_cast<uint16_t>(keys & game::kKnownKeys);
        },
        "fuzz", kMostUpdates);
    if (played.updates == kMostUpdates) return;  // a game that has not ended yet
    const replay::Verification v = replay::Verify(replay::Encode(played));
    Require(v.verdict == replay::Verdict::Verified, "a recorded game verifies");
    Require(v.score == played.score && v.updates == played.updates, "with its own score");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AsFile(std::string(reinterpret_cast<const char*>(data), size));
    AsKeys(data, size);
    return 0;
}
