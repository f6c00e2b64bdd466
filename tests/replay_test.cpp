#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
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
    int32_t low = 0;
    int32_t high = 290;
    for (int32_t i = 0; i < game.obstacleCount; ++i) {
        const game::Obstacle& o = game.obstacles[i];
        if (o.x + 60 < 40 || o.x > 200) continue;
        if (o.kind == game::ObstacleKind::Bottom) high = std::min(high, o.y - 8);
        if (o.kind == game::ObstacleKind::Top) low = std::max(low, o.y + 198);
    }
    const int32_t target = (low + high) / 2;
    const int32_t y = game.heroY;
    return y > target + 3 ? game::kKeyUp : y < target - 3 ? game::kKeyDown : 0;
}
uint32_t Nothing(uint32_t, const game::State&) { return 0; }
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
    r.speed = replay::kFullSpeed;
    r.flags |= replay::kOneButton;
    v = replay::Verify(Bytes(r));
    EXPECT_TRUE(v.recordRun);
    EXPECT_EQ(v.flags, replay::kOneButton);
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
    newer[4] = 2;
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
        {newer, "made by a newer version (format 2)"},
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
