#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "game/rules.h"
#include "game/spawner.h"
#include "replay/format.h"
#include "replay/game_state.h"
#include "replay/recorder.h"
#include "replay/verify.h"
#include "tests/autopilot.h"

// The replay file and its verifier, on games played here on the rules themselves.
namespace {

// Plays one game to its end with keys(update) held, recording it as the shell does.
using KeysFor = uint32_t (*)(uint32_t update, const game::State& game);
replay::Replay PlayGame(KeysFor keys, uint32_t random = game::kFirstRandomState) {
    return replay::PlayRecorded(
        random, [keys](uint32_t update, const game::State& game) { return static_cast<uint16_t>(keys(update, game)); },
        "test");
}

// Steers for the middle of the gap the trees just ahead leave: a game of some length.
uint32_t Weaving(uint32_t, const game::State& game) {
    const int32_t target = autopilot::GapMiddle(game);
    const int32_t y = game.heroY;
    return y > target + 3 ? game::kKeyUp : y < target - 3 ? game::kKeyDown : 0;
}
uint32_t Nothing(uint32_t, const game::State&) { return 0; }
uint32_t Sinking(uint32_t, const game::State&) { return game::kKeyDown; }  // one button, let go
uint32_t UpAndDownAt10(uint32_t update, const game::State&) {
    return update == 10 ? game::kKeyUp | game::kKeyDown : game::kKeyDown;
}
uint32_t LevelKeyAt40(uint32_t update, const game::State&) { return update == 40 ? game::kKeyDigit0 << 5 : 0; }
uint32_t HitBoxes(uint32_t update, const game::State&) { return update < 3 ? game::kKeyW : 0; }

std::string Bytes(const replay::Replay& r) { return replay::Encode(r); }

// Puts a correct CRC on bytes changed by hand.
void MendCrc(std::string* bytes) {
    const uint32_t crc = replay::Crc32(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size() - 4);
    for (int i = 0; i < 4; ++i) (*bytes)[bytes->size() - 4 + i] = static_cast<char>(crc >> (8 * i));
}

TEST(ReplayFormat, EncodeThenDecodeGivesTheSameReplay) {
    const replay::Replay played = PlayGame(Weaving);
    replay::Replay decoded;
    std::string reason;
    ASSERT_TRUE(replay::Decode(Bytes(played), &decoded, &reason)) << reason;
    EXPECT_EQ(decoded, played);
    EXPECT_EQ(decoded.digests.size(), replay::DigestCount(played.updates));
}

TEST(ReplayFormat, TheWorkedRunIsItsKnownGame) {
    // No key held: the hero meets the fifth tree in update 50 with 9 points, the game ends in 126.
    const replay::Verification v = replay::Verify(Bytes(PlayGame(Nothing)));
    EXPECT_EQ(v.verdict, replay::Verdict::Verified) << v.reason;
    EXPECT_EQ(v.score, 9u);
    EXPECT_EQ(v.updates, 126u);
    EXPECT_TRUE(v.recordRun);
}

TEST(ReplayVerify, PracticeAndHitBoxesAreNoRecordRun) {
    struct Case {
        const char* name;
        KeysFor keys;
        uint32_t flags;
    } cases[] = {
        {"level key", LevelKeyAt40, replay::kPracticeUsed},
        {"hit boxes", HitBoxes, replay::kPracticeUsed | replay::kHitBoxesShown},
    };
    for (const Case& c : cases) {
        const replay::Verification v = replay::Verify(Bytes(PlayGame(c.keys)));
        EXPECT_EQ(v.verdict, replay::Verdict::Verified) << c.name << ": " << v.reason;
        EXPECT_EQ(v.flags, c.flags) << c.name;
        EXPECT_FALSE(v.recordRun) << c.name;
    }
}

TEST(ReplayVerify, ClaimsTheKeysDoNotBackAreCaught) {
    replay::Replay r = PlayGame(LevelKeyAt40);
    r.flags &= ~replay::kPracticeUsed;  // a practice run passed off as a record run
    replay::Verification v = replay::Verify(Bytes(r));
    EXPECT_EQ(v.verdict, replay::Verdict::Mismatch) << v.reason;

    r = PlayGame(Nothing);
    r.score += 1;
    v = replay::Verify(Bytes(r));
    EXPECT_EQ(v.verdict, replay::Verdict::Mismatch);
    EXPECT_EQ(v.reason, "score differs at update 126");

    // A slower run or a one-button run is kept; only full speed may count as a record.
    r = PlayGame(Nothing);
    r.speed = 50;
    v = replay::Verify(Bytes(r));
    EXPECT_EQ(v.verdict, replay::Verdict::Verified);
    EXPECT_FALSE(v.recordRun);
    r = PlayGame(Sinking);
    r.flags |= replay::kOneButton;
    v = replay::Verify(Bytes(r));
    EXPECT_EQ(v.verdict, replay::Verdict::Verified) << v.reason;
    EXPECT_TRUE(v.recordRun);
    EXPECT_EQ(v.flags, replay::kOneButton);
}

// The flags are known before the first update: keys that contradict them are refused at the
// first update that has them, not at the end of the game.
TEST(ReplayVerify, KeysThatContradictTheFlagsAreRefusedWhereTheyAre) {
    struct Case {
        const char* name;
        KeysFor keys;
        uint32_t flags;  // the file's claim
        const char* reason;
    } cases[] = {
        {"a level key in a run that claims none", LevelKeyAt40, 0, "flags differ from the keys at update 40"},
        {"W in a run that owns to practice only", HitBoxes, replay::kPracticeUsed,
         "flags differ from the keys at update 1"},
        {"a one-button run steering with neither", Nothing, replay::kOneButton, "keys not of one button at update 1"},
        {"a one-button run steering with both", UpAndDownAt10, replay::kOneButton,
         "keys not of one button at update 10"},
        // A claim the keys never back can only be known at the end.
        {"practice owned to and never used", Nothing, replay::kPracticeUsed, "flags differ from the keys at update 126"},
    };
    for (const Case& c : cases) {
        replay::Replay r = PlayGame(c.keys);
        r.flags = c.flags;
        const replay::Verification v = replay::Verify(Bytes(r));
        EXPECT_EQ(v.verdict, replay::Verdict::Mismatch) << c.name;
        EXPECT_EQ(v.reason, c.reason) << c.name;
    }
}

TEST(ReplayVerify, ForRecordRunsOnlyAFileThatSaysItIsNoneIsNotPlayed) {
    replay::Replay practice = PlayGame(LevelKeyAt40);
    replay::Replay slow = PlayGame(Nothing);
    slow.speed = 50;
    for (const replay::Replay* r : {&practice, &slow}) {
        const replay::Verification v = replay::Verify(Bytes(*r), 0, true);
        EXPECT_EQ(v.verdict, replay::Verdict::NoRecordRun);
        EXPECT_EQ(v.updates, 0u);
    }
    EXPECT_EQ(replay::Verify(Bytes(PlayGame(Nothing)), 0, true).verdict, replay::Verdict::Verified);
}

TEST(ReplayVerify, AFlippedKeyBitIsCaughtAtTheNextDigest) {
    const replay::Replay played = PlayGame(Weaving);
    ASSERT_GT(played.updates, 320u) << "the game should run past a digest";
    // Each short run whose Down bit can flip without meeting a neighbour of the same keys (a
    // writer never leaves two such runs side by side), flipped alone, the CRC mended.
    const auto& runs = played.keys;
    const std::string good = Bytes(played);
    size_t offset = 4 + 2 + 2 + 1 + played.gameVersion.size() + 4 + 4 + 2 + 4 + 4 + 4;
    uint32_t at = 0;
    int flips = 0;
    int atTheDigest = 0;
    for (size_t run = 0; run + 1 < runs.size() && at < 300; ++run) {
        const uint16_t flipped = runs[run].keys ^ game::kKeyDown;
        if (runs[run].length < 128 && run > 0 && runs[run - 1].keys != flipped && runs[run + 1].keys != flipped) {
            std::string bytes = good;
            bytes[offset] = static_cast<char>(bytes[offset] ^ game::kKeyDown);
            MendCrc(&bytes);
            const replay::Verification v = replay::Verify(bytes);
            ++flips;
            // At the next digest, or sooner when the change ends the game early.
            EXPECT_EQ(v.verdict, replay::Verdict::Mismatch) << "run " << run << ": " << v.reason;
            EXPECT_GT(v.mismatchUpdate, at) << "run " << run;
            EXPECT_LE(v.mismatchUpdate, 300u) << "run " << run;
            atTheDigest += v.reason == "digest differs at update 300";
        }
        at += runs[run].length;
        offset += 2 + (runs[run].length < 128 ? 1 : 2);
    }
    EXPECT_GT(flips, 3);
    EXPECT_GT(atTheDigest, 0) << "no flip lived to the digest";
}

TEST(ReplayVerify, FilesThatCannotBeReadSayWhy) {
    const std::string good = Bytes(PlayGame(Weaving));
    std::string newer = good;
    newer[4] = 3;
    std::string newerRules = good;
    newerRules[6] = 9;
    MendCrc(&newerRules);
    std::string damaged = good;
    damaged[good.size() / 2] ^= 0x10;
    std::string random(200, '\0');
    uint32_t state = 7;
    for (char& c : random) c = static_cast<char>(game::NextRandom(state));
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"", "not a replay"},
        {random, "not a replay"},
        {"KDRP", "truncated"},
        {good.substr(0, good.size() - 1), "truncated"},
        {good.substr(0, 30), "truncated"},
        {good + "x", "damaged (bytes after the end)"},
        {damaged, "damaged (CRC)"},
        {newer, "made by a newer version (format 3)"},
        {newerRules, "made for newer rules (rules 9)"},
    };
    for (const auto& c : cases) {
        const replay::Verification v = replay::Verify(c.bytes);
        EXPECT_EQ(v.verdict, replay::Verdict::Unreadable) << c.reason;
        EXPECT_EQ(v.reason, c.reason);
    }
    const replay::Verification capped = replay::Verify(good, 100);
    EXPECT_EQ(capped.verdict, replay::Verdict::Unreadable);
    EXPECT_EQ(capped.reason, "longer than 100 updates");
}

// A format-1 file from its parts, as a writer that gets things wrong might put it: the key
// runs as raw bytes (keys, then the length's varint bytes), the CRC made right.
std::string HandMade(uint32_t updates, const std::vector<std::string>& runs) {
    auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    auto u32 = [&u16](uint32_t v) { return u16(v) + u16(v >> 16); };
    std::string bytes = std::string("KDRP") + u16(1) + u16(1) + '\1' + "t" + u32(1) + u32(0) + u16(100) +
                        u32(updates) + u32(0) + u32(static_cast<uint32_t>(runs.size()));
    for (const std::string& run : runs) bytes += run;
    for (uint32_t i = 0; i < replay::DigestCount(updates); ++i) bytes += u32(0);
    bytes += u32(0);
    MendCrc(&bytes);
    return bytes;
}

// One key run: the keys (u16) and the length's bytes as given.
std::string KeyRun(uint16_t keys, std::initializer_list<int> lengthBytes) {
    std::string run{static_cast<char>(keys), static_cast<char>(keys >> 8)};
    for (const int b : lengthBytes) run += static_cast<char>(b);
    return run;
}

TEST(ReplayFormat, TheCrcIsZlibsWhereverAFileIsCut) {
    const std::string check = "123456789";
    EXPECT_EQ(replay::Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    // Eight bytes a step and one a step agree: any length, summed whole or in two parts.
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += static_cast<char>(i * 37 + 11);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t size = 0; size <= bytes.size(); ++size) {
        const uint32_t whole = replay::Crc32(data, size);
        for (size_t cut = 0; cut <= size; ++cut) {
            EXPECT_EQ(replay::Crc32(data + cut, size - cut, replay::Crc32(data, cut)), whole) << size << " cut at " << cut;
        }
    }
    EXPECT_EQ(replay::Crc32(data, 40), 0x837E7E78u);  // zlib.crc32 of the same bytes
}

TEST(ReplayFormat, TheReaderTakesOneFormOnly) {
    const uint16_t up = game::kKeyUp;
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // "" when the file is in good form
    } cases[] = {
        {"one run, its length in one byte", HandMade(5, {KeyRun(0, {5})}), ""},
        {"a length of 128 in two bytes", HandMade(128, {KeyRun(0, {0x80, 0x01})}), ""},
        // Read whole (it is in its fewest bytes), then found not to add up.
        {"the largest length, five bytes", HandMade(5, {KeyRun(0, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F})}),
         "damaged (keys for 4294967295 of 5 updates)"},
        {"two runs of other keys", HandMade(5, {KeyRun(0, {3}), KeyRun(up, {2})}), ""},
        {"5 over-long, in two bytes", HandMade(5, {KeyRun(0, {0x85, 0x00})}), "damaged (key run)"},
        {"128 over-long, in three bytes", HandMade(128, {KeyRun(0, {0x80, 0x81, 0x00})}), "damaged (key run)"},
        {"0 over-long, in two bytes", HandMade(5, {KeyRun(0, {0x80, 0x00}), KeyRun(up, {5})}), "damaged (key run)"},
        {"a length past 32 bits", HandMade(5, {KeyRun(0, {0x85, 0x80, 0x80, 0x80, 0x10})}), "damaged (key run)"},
        {"a sixth length byte", HandMade(5, {KeyRun(0, {0x85, 0x80, 0x80, 0x80, 0x80, 0x00})}), "damaged (key run)"},
        {"a run split in two of the same keys", HandMade(5, {KeyRun(up, {3}), KeyRun(up, {2})}), "damaged (key run)"},
        {"no keys twice, split", HandMade(5, {KeyRun(0, {3}), KeyRun(0, {2})}), "damaged (key run)"},
        {"the same keys again after others", HandMade(6, {KeyRun(0, {3}), KeyRun(up, {1}), KeyRun(0, {2})}), ""},
        {"a run of no updates", HandMade(5, {KeyRun(0, {5}), KeyRun(up, {0})}), "damaged (key run)"},
        {"a key the rules do not read", HandMade(5, {KeyRun(1u << 14, {5})}), "damaged (unknown keys)"},
        {"runs short of the updates", HandMade(6, {KeyRun(0, {5})}), "damaged (keys for 5 of 6 updates)"},
    };
    for (const auto& c : cases) {
        replay::Replay decoded;
        std::string reason;
        const bool read = replay::Decode(c.bytes, &decoded, &reason);
        EXPECT_EQ(read ? "" : reason, c.reason) << c.name;
        if (read) {
            EXPECT_EQ(replay::Encode(decoded), c.bytes) << c.name << ": written back the same";
        }
    }
}

TEST(ReplayVerify, AGameReEncodedInAnotherFormIsRefused) {
    const replay::Replay played = PlayGame(Weaving);
    const std::string good = Bytes(played);
    ASSERT_EQ(replay::Verify(good).verdict, replay::Verdict::Verified);
    const size_t runsAt = 4 + 2 + 2 + 1 + played.gameVersion.size() + 4 + 4 + 2 + 4 + 4;
    const size_t firstLength = runsAt + 4 + 2;
    ASSERT_LT(played.keys[0].length, 128u);
    ASSERT_GE(played.keys[0].length, 2u);

    // The first run's length in two bytes instead of one.
    std::string overLong = good;
    overLong[firstLength] = static_cast<char>(overLong[firstLength] | 0x80);
    overLong.insert(firstLength + 1, 1, '\0');
    MendCrc(&overLong);
    // The first run split in two of the same keys, the count of runs one up.
    std::string split = good;
    const uint32_t runs = static_cast<uint32_t>(played.keys.size()) + 1;
    for (int i = 0; i < 4; ++i) split[runsAt + i] = static_cast<char>(runs >> (8 * i));
    split[firstLength] = static_cast<char>(played.keys[0].length - 1);
    split.insert(firstLength + 1, std::string{static_cast<char>(played.keys[0].keys),
                                              static_cast<char>(played.keys[0].keys >> 8), '\1'});
    MendCrc(&split);
    for (const std::string* bytes : {&overLong, &split}) {
        const replay::Verification v = replay::Verify(*bytes);
        EXPECT_EQ(v.verdict, replay::Verdict::Unreadable);
        EXPECT_EQ(v.reason, "damaged (key run)");
    }
}

TEST(ReplayVerify, EveryCutOfAFileIsUnreadableNotACrash) {
    const std::string good = Bytes(PlayGame(Weaving));
    for (size_t size = 0; size < good.size(); ++size) {
        EXPECT_EQ(replay::Verify(good.substr(0, size)).verdict, replay::Verdict::Unreadable) << size;
    }
}

// A state of a game under way: every field off its start, a few trees in play.
game::State GameUnderWay() {
    game::State state;
    for (uint32_t update = 1; update <= 140; ++update) {
        game::Step(state, static_cast<game::Keys>(Weaving(update, state)), game::Hooks{});
    }
    state.showHitBoxes = 1;
    state.hitTimer = 4;
    state.ouchY = 26;
    return state;
}

TEST(ReplayDigest, TheVisitedFieldsMakeUpTheWholeState) {
    // With every slot in play the visit covers every byte of State: a field added to State
    // and not to game::VisitFields leaves bytes over.
    game::State state;
    state.obstacleCount = game::kObstacleSlots;
    size_t visited = 0;
    game::VisitFields(state, [&visited](const char*, const auto& field) { visited += sizeof field; });
    EXPECT_EQ(visited, sizeof(game::State)) << "a field of game::State is not in game::VisitFields";
}

TEST(ReplayDigest, EveryFieldChangesTheDigest) {
    const game::State base = GameUnderWay();
    ASSERT_GE(base.obstacleCount, 2);
    const uint32_t digest = replay::StateDigest(base);
    size_t fields = 0;
    game::VisitFields(base, [&fields](const char*, const auto&) { ++fields; });
    // Each field in turn (each part of a tree on its own), changed alone.
    for (size_t target = 0; target < fields; ++target) {
        for (int part = 0; part < 3; ++part) {
            game::State changed = base;
            size_t at = 0;
            const char* name = "";
            game::VisitFields(changed, [&](const char* fieldName, auto& field) {
                if (at++ != target) return;
                name = fieldName;
                using Field = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<Field, game::Obstacle>) {
                    if (part == 0) field.kind = field.kind == game::ObstacleKind::Bottom ? game::ObstacleKind::Top
                                                                                         : game::ObstacleKind::Bottom;
                    if (part == 1) field.x += 1;
                    if (part == 2) field.y += 1;
                } else {
                    field += static_cast<Field>(1 + part);
                }
            });
            EXPECT_NE(replay::StateDigest(changed), digest) << name << " (field " << target << ", part " << part << ")";
        }
    }
}

TEST(ReplayDigest, TheFormatPageListsTheFieldsInTheirOrder) {
    std::ifstream file(KD_SOURCE_DIR "/docs/replay.md");
    std::stringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    for (char& c : page) c = c == '\n' ? ' ' : c;
    const std::string intro = "in this order: ";
    const size_t from = page.find(intro, page.find("**Digests**"));
    ASSERT_NE(from, std::string::npos) << "docs/replay.md has no list of the digest's fields";
    const size_t to = page.find(". ", from);
    std::string list = page.substr(from + intro.size(), to - from - intro.size());
    // A tree is its kind, x and y, in that order (the digest's Obstacle).
    const std::string treeParts = " (kind, x, y)";
    const size_t parts = list.find(treeParts);
    ASSERT_NE(parts, std::string::npos);
    list.erase(parts, treeParts.size());
    std::vector<std::string> documented;
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(", ", at), list.size());
        documented.push_back(list.substr(at, comma - at));
        at = comma + 2;
    }
    game::State oneTree;
    oneTree.obstacleCount = 1;
    std::vector<std::string> visited;
    game::VisitFields(oneTree, [&visited](const char* name, const auto&) { visited.push_back(name); });
    EXPECT_EQ(documented, visited);
}

}  // namespace
