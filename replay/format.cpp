#include "replay/format.h"

namespace replay {

namespace {

class Writer {
public:
    // Only the low byte is kept, so wider writers may pass shifted values unmasked: U16(0x1234)
    // appends 34, then 12.
    void U8(uint32_t v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v);
        U16(v >> 16);
    }
    // Seven bits a byte, low first, the top bit set on all but the last.
    void Varint(uint32_t v) {
        // 300 goes out as AC 02: its low seven bits, 0x2C, with the top bit set, then 300 >> 7 =
        // 2.
        while (v >= 0x80) {
            U8((v & 0x7F) | 0x80);
            v >>= 7;
        }
        U8(v);
    }
    std::string bytes;
};

// Reads forward; any read past the end sets `short_` and yields 0, so a parse checks once.
class Reader {
public:
    Reader(const std::string& bytes, size_t end)
        : bytes_(reinterpret_cast<const uint8_t*>(bytes.data())), end_(end) {}
    uint32_t U8() {
        if (at_ >= end_) {
            short_ = true;
            return 0;
        }
        return bytes_[at_++];
    }
    uint32_t U16() {
        const uint32_t low = U8();
        return low | U8() << 8;
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | U16() << 16;
    }
    // False for a value over 32 bits or one not written in its fewest bytes.
    bool Varint(uint32_t* v) {
        *v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint32_t byte = U8();
            if (short_) return true;
            if (shift == 28 && byte > 0x0F) return false;
            *v |= (byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return byte != 0 || shift == 0;
        }
        return false;
    }
    void Skip(size_t n) {
        for (size_t i = 0; i < n; ++i) U8();
    }
    size_t Left() const { return short_ ? 0 : end_ - at_; }
    bool Short() const { return short_; }
    size_t At() const { return at_; }

private:
    const uint8_t* bytes_;  // a pointer of its own, so that what a parse stores cannot alias it
    size_t end_;
    size_t at_ = 0;
    bool short_ = false;
};

constexpr size_t kCrcBytes = 4;
constexpr size_t kSmallestRun = 3;  // two bytes of keys and a one-byte length

}  // namespace

bool Replay::operator==(const Replay& o) const {
    if (keys.size() != o.keys.size()) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].keys != o.keys[i].keys || keys[i].length != o.keys[i].length) return false;
    }
    return formatVersion == o.formatVersion && rulesVersion == o.rulesVersion && gameVersion == o.gameVersion &&
           startState == o.startState && flags == o.flags && speed == o.speed && day == o.day && updates == o.updates &&
           score == o.score && digests == o.digests;
}

// One digest per full interval plus the closing one, even when both fall on the same update: 299
// updates give 1, 300 give 2.
uint32_t DigestCount(uint32_t updates) { return updates / kDigestInterval + 1; }

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    // Eight bytes a step (slicing by 8): entries[k][n] is the CRC of byte n followed by k zero
    // bytes. The same CRC as one byte a step, several times faster, which a check notices:
    // every file is summed whole before it is played.
    static const auto table = [] {
        struct Table {
            uint32_t entries[8][256];
        } t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.entries[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; ++n) {
            for (int k = 1; k < 8; ++k) t.entries[k][n] = (t.entries[k - 1][n] >> 8) ^ t.entries[0][t.entries[k - 1][n] & 0xFF];
        }
        return t;
    }();
    const auto& e = table.entries;
    crc = ~crc;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint32_t low = crc ^ (data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<uint32_t>(data[i + 3]) << 24);
        crc = e[7][low & 0xFF] ^ e[6][(low >> 8) & 0xFF] ^ e[5][(low >> 16) & 0xFF] ^ e[4][low >> 24] ^
              e[3][data[i + 4]] ^ e[2][data[i + 5]] ^ e[1][data[i + 6]] ^ e[0][data[i + 7]];
    }
    for (; i < size; ++i) crc = e[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string Encode(const Replay& replay) {
    Writer w;
    for (const char c : kMagic) w.U8(static_cast<uint8_t>(c));
    const bool daily = (replay.flags & kDaily) != 0;
    w.U16(daily ? kDailyFormatVersion : kFormatVersion);
    w.U16(replay.rulesVersion);
    const std::string version = replay.gameVersion.substr(0, kMaxGameVersion);
    w.U8(static_cast<uint32_t>(version.size()));
    w.bytes += version;
    w.U32(replay.startState);
    w.U32(replay.flags);
    w.U16(replay.speed);
    if (daily) w.U32(replay.day);
    w.U32(replay.updates);
    w.U32(replay.score);
    w.U32(static_cast<uint32_t>(replay.keys.size()));
    for (const KeyRun& run : replay.keys) {
        w.U16(run.keys);
        w.Varint(run.length);
    }
    for (const uint32_t digest : replay.digests) w.U32(digest);
    w.U32(Crc32(reinterpret_cast<const uint8_t*>(w.bytes.data()), w.bytes.size()));
    return w.bytes;
}

bool Decode(const std::string& bytes, Replay* replay, std::string* reason) {
    *replay = Replay{};
    auto fail = [reason](const std::string& why) {
        *reason = why;
        return false;
    };
    if (bytes.size() > kMaxFileBytes) return fail("not a replay (larger than any replay)");
    // The magic and the format version stay where they are in every format to come.
    if (bytes.size() < sizeof kMagic || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        return fail("not a replay");
    }
    Reader head(bytes, bytes.size());
    head.Skip(sizeof kMagic);
    replay->formatVersion = static_cast<uint16_t>(head.U16());
    if (head.Short()) return fail("truncated");
    if (replay->formatVersion > kDailyFormatVersion) {
        return fail("made by a newer version (format " + std::to_string(replay->formatVersion) + ")");
    }
    if (replay->formatVersion == 0) return fail("damaged (format 0)");

    // The body: everything before the CRC.
    if (bytes.size() < kCrcBytes) return fail("truncated");
    Reader r(bytes, bytes.size() - kCrcBytes);
    r.Skip(head.At());
    replay->rulesVersion = static_cast<uint16_t>(r.U16());
    const uint32_t versionLength = r.U8();
    if (versionLength > kMaxGameVersion) return fail("damaged (game version)");
    if (r.Left() < versionLength) return fail("truncated");
    replay->gameVersion = bytes.substr(r.At(), versionLength);
    r.Skip(versionLength);
    replay->startState = r.U32();
    replay->flags = r.U32();
    replay->speed = static_cast<uint16_t>(r.U16());
    if (replay->formatVersion >= kDailyFormatVersion) replay->day = r.U32();
    replay->updates = r.U32();
    replay->score = r.U32();
    const uint32_t runs = r.U32();
    // Room is made only for what the bytes can hold.
    if (r.Short() || runs > r.Left() / kSmallestRun) return fail("truncated");
    replay->keys.resize(runs);
    for (KeyRun& run : replay->keys) {
        run.keys = static_cast<uint16_t>(r.U16());
        if (!r.Varint(&run.length)) return fail("damaged (key run)");
    }
    const uint32_t digests = DigestCount(replay->updates);
    if (r.Short() || digests > r.Left() / 4) return fail("truncated");
    replay->digests.resize(digests);
    for (uint32_t& digest : replay->digests) digest = r.U32();
    if (r.Short()) return fail("truncated");
    if (r.Left() != 0) return fail("damaged (bytes after the end)");

    Reader tail(bytes, bytes.size());
    tail.Skip(r.At());
    if (tail.U32() != Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), r.At())) return fail("damaged (CRC)");

    // The CRC holds: what is still wrong was written wrong.
    if (replay->rulesVersion > kRulesVersion) {
        return fail("made for newer rules (rules " + std::to_string(replay->rulesVersion) + ")");
    }
    if (replay->rulesVersion == 0) return fail("damaged (rules 0)");
    if ((replay->flags & ~kKnownFlags) != 0) return fail("damaged (unknown flags)");
    // One form for each game: the day is there exactly when the run is a daily one.
    if (((replay->flags & kDaily) != 0) != (replay->formatVersion >= kDailyFormatVersion)) {
        return fail("damaged (daily flag and format " + std::to_string(replay->formatVersion) + ")");
    }
    if (replay->speed == 0 || replay->speed > kMaxSpeed) return fail("damaged (speed)");
    uint64_t total = 0;
    for (size_t i = 0; i < replay->keys.size(); ++i) {
        const KeyRun& run = replay->keys[i];
        if ((run.keys & ~game::kKnownKeys) != 0) return fail("damaged (unknown keys)");
        if (run.length == 0 || (i > 0 && run.keys == replay->keys[i - 1].keys)) {
            return fail("damaged (key run)");
        }
        total += run.length;
    }
    if (replay->updates == 0) return fail("damaged (no updates)");
    if (total != replay->updates) {
        return fail("damaged (keys for " + std::to_string(total) + " of " + std::to_string(replay->updates) +
                    " updates)");
    }
    return true;
}

}  // namespace replay
