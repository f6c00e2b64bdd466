// kd_make_replays DIR COUNT [DATE]: COUNT different record runs played here on the rules (each
// from its own generator state, steered through the gaps), a practice run and a run with the
// hit boxes shown, and run 1 with one key flipped in its middle (a file in good form, CRC and
// all, that only the rules can tell from a true one), as the server's check posts them. With
// a date (YYYY-MM-DD, the board's today), daily runs too: that day's (daily-today), the day
// before's (daily-yesterday), two days before's (daily-old), and today's keys on yesterday's
// course claimed as today's (daily-wrong-seed). Prints "FILE SCORE" a line.
#include <cstdio>
#include <fstream>
#include <string>

#include "game/rules.h"
#include "replay/daily.h"
#include "replay/format.h"
#include "replay/game_state.h"
#include "replay/recorder.h"
#include "tests/autopilot.h"

namespace {

uint16_t Steer(const game::State& game, uint32_t seed, uint32_t update) {
    switch (autopilot::Steering(game, seed, update)) {
        case autopilot::Steer::Up: return game::kKeyUp;
        case autopilot::Steer::Down: return game::kKeyDown;
        case autopilot::Steer::Hold: break;
    }
    return 0;
}

replay::Replay Play(uint32_t seed, uint16_t extraKeysAt40) {
    return replay::PlayRecorded(
        seed,
        [seed, extraKeysAt40](uint32_t update, const game::State& game) {
            uint16_t keys = Steer(game, seed, update);
            if (update == 40) keys |= extraKeysAt40;
            return keys;
        },
        "check");
}

// The day's course, as the game plays a daily run: its state, and the file says which day.
replay::Replay Daily(uint32_t day) {
    replay::Replay r = Play(replay::DailyState(day), 0);
    r.flags |= replay::kDaily;
    r.formatVersion = replay::kDailyFormatVersion;
    r.day = day;
    return r;
}

bool Write(const std::string& path, const replay::Replay& r) {
    std::ofstream out(path, std::ios::binary);
    out << replay::Encode(r);
    std::printf("%s %u\n", path.c_str(), r.score);
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    replay::Date date;
    if ((argc != 3 && argc != 4) || (argc == 4 && !replay::ParseDate(argv[3], &date))) {
        std::fprintf(stderr, "usage: kd_make_replays DIR COUNT [YYYY-MM-DD]\n");
        return 2;
    }
    std::string dir = argv[1];
    int count = std::atoi(argv[2]);
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/run-%03d.kdreplay", i);
        ok = Write(dir + name, Play(static_cast<uint32_t>(i) * 7919u + 1u, 0)) && ok;
    }
    // Up held one update longer or shorter where it was let go: a valid file of another game.
    replay::Replay flipped = Play(1u * 7919u + 1u, 0);
    for (size_t i = flipped.keys.size() / 2; i + 1 < flipped.keys.size(); ++i) {
        replay::KeyRun& a = flipped.keys[i];
        replay::KeyRun& b = flipped.keys[i + 1];
        if (a.length > 1 && b.length > 1) {
            --a.length;
            ++b.length;
            break;
        }
    }
    ok = Write(dir + "/flipped.kdreplay", flipped) && ok;
    ok = Write(dir + "/practice.kdreplay", Play(1, game::kKeyDigit0 << 3)) && ok;
    ok = Write(dir + "/hitboxes.kdreplay", Play(2, game::kKeyW)) && ok;
    if (argc == 4) {
        const uint32_t today = replay::DayNumber(date);
        const replay::Replay daily = Daily(today);
        ok = Write(dir + "/daily-today.kdreplay", daily) && ok;
        ok = Write(dir + "/daily-yesterday.kdreplay", Daily(today - 1)) && ok;
        ok = Write(dir + "/daily-old.kdreplay", Daily(today - 2)) && ok;
        replay::Replay wrongSeed = daily;
        wrongSeed.startState = replay::DailyState(today - 1);
        ok = Write(dir + "/daily-wrong-seed.kdreplay", wrongSeed) && ok;
    }
    return ok ? 0 : 1;
}
