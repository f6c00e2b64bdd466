/*
 * Runs the game's scenes from the command line, without a window. Run parses the options, resets
 * the global keyboard, random generator and high score, sets up the surface and builds the first
 * scene. Each pass of its loop then applies a due key step, updates, traces, draws, writes the
 * shots for that update and only then changes scene. The order matters: trace and shots must
 * describe the scene that was just updated. The exit code is 0 for success, 1 for a shot that
 * failed or was never reached, and 2 for bad arguments.
 */
#include "tools/sim/sim.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/application.h"
#include "app/keyboard.h"
#include "game/game_scene.h"
#include "game/spawner.h"
#include "gfx/back_buffer.h"
#include "gfx/digit_readout.h"
#include "store/high_score.h"
#include "title/title_scene.h"
#include "tools/sim/image_file.h"
#include "tools/sim/key_script.h"

namespace sim {
namespace {

constexpr const char* kUsage =
    "usage: kippeldash-sim [--start title|game] [--keys FILE] [--updates N] [--trace]\n"
    "                      [--shot N:FILE]...\n"
    "Runs the game without a window: one update and one draw per frame.\n"
    "  --start title|game  the first scene (default title)\n"
    "  --keys FILE         key script: lines \"N KEY...\", from update N on exactly these keys\n"
    "                      are held (UP DOWN LEFT RIGHT SPACE F1 F2 A-Z 0-9; F1 and F2 change\n"
    "                      nothing without a window)\n"
    "  --updates N         stop after N updates (default 100000; a run also stops when a game\n"
    "                      has returned to the title)\n"
    "  --trace             one JSON line of state after each update\n"
    "  --shot N:FILE       after the draw of update N write the frame to FILE (.png or BMP)\n";

struct Shot {
    int64_t update = 0;
    std::string path;
};

struct Options {
    bool startInGame = false;
    // kUsage states this default too, so the two must change together.
    int64_t updates = 100000;
    bool trace = false;
    std::vector<KeyStep> keys;
    std::vector<Shot> shots;
    bool help = false;
};

// Parses the arguments; on failure returns false with one message in *error.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
    // A repeated --start or --updates overwrites the earlier value, while each --shot adds one
    // more entry.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--trace") {
            options->trace = true;
            continue;
        }
        if (option == "--help" || option == "-h") {
            // Parsing goes on after --help, so a bad argument behind it still makes the call fail
            // and no help is printed.
            options->help = true;
            continue;
        }
        if (option != "--start" && option != "--keys" && option != "--updates" && option != "--shot") {
            *error = "unknown option '" + option + "' (try --help)";
            return false;
        }
        if (i + 1 == args.size()) {
            *error = option + " needs a value";
            return false;
        }
        // Advancing i here consumes the value, so the loop does not read it as the next option.
        // Even a value that starts with dashes is taken as it stands.
        const std::string& value = args[++i];
        if (option == "--start") {
            if (value != "title" && value != "game") {
                *error = "--start: '" + value + "' is neither title nor game";
                return false;
            }
            options->startInGame = value == "game";
        } else if (option == "--updates") {
            if (!ParseCount(value, INT64_C(1) << 40, &options->updates)) {
                *error = "--updates: '" + value + "' is not a whole number of updates";
                return false;
            }
        } else if (option == "--keys") {
            std::ifstream file(value);
            if (!file) {
                *error = "--keys: cannot open '" + value + "': " + std::strerror(errno);
                return false;
            }
            if (!ParseKeyScript(file, value, &options->keys, error)) {
                *error = "--keys: " + *error;
                return false;
            }
        } else {
            // Only the first colon separates the two parts, so the path may contain more:
            // "5:C:\a.png" gives update 5 and path "C:\a.png". The checks below run left to right,
            // so shot.update is compared only after it has parsed.
            const size_t colon = value.find(':');
            Shot shot;
            if (colon == std::string::npos || !ParseCount(value.substr(0, colon), INT64_C(1) << 40, &shot.update) ||
                shot.update < 1 || colon + 1 == value.size()) {
                *error = "--shot: '" + value + "' is not N:FILE with N an update from 1 on";
                return false;
            }
            shot.path = value.substr(colon + 1);
            options->shots.push_back(shot);
        }
    }
    return true;
}

// Replaces the whole held set instead of adding to it: a key missing from the list is released,
// and an empty list releases everything. Each key is used directly as an index into the snapshot.
void HoldKeys(const std::vector<int>& keys) {
    keyboard::Clear();
    for (const int key : keys) keyboard::snapshot[key] = vk::DownBit;
}

void TraceTitle(std::ostream& out, int64_t update, const TitleScene& title) {
    out << "{\"update\":" << update << ",\"scene\":\"title\",\"frameCount\":" << title.frameCount
        << ",\"logoY\":" << title.logo.y << "}\n";
}

void TraceGame(std::ostream& out, int64_t update, const GameScene& game) {
    // The score as the readout shows it.
    const int32_t score = gfx::AsSigned(game.score);
    out << "{\"update\":" << update << ",\"scene\":\"game\",\"level\":" << game.level << ",\"score\":" << score
        << ",\"heroX\":" << game.heroFrame1.x << ",\"heroY\":" << game.heroFrame1.y
        << ",\"hitTimer\":" << game.hitTimer << ",\"spawnDelay\":" << game.spawnDelay
        << ",\"levelTimer\":" << game.levelTimer << ",\"obstacles\":[";
    // Only the first obstacleCount entries are written, each as a kind, x, y triple; with none,
    // the array comes out as [].
    for (int32_t i = 0; i < game.obstacleCount; ++i) {
        const Obstacle& o = game.obstacles[i];
        out << (i ? "," : "") << "[\"" << (o.kind == ObstacleKind::Bottom ? "bottom" : "top") << "\"," << o.x
            << "," << o.y << "]";
    }
    out << "]}\n";
}

// The one live scene, with its kind known for the trace.
struct Current {
    std::unique_ptr<TitleScene> title;
    std::unique_ptr<GameScene> game;

    // Needs an earlier Build, since with neither pointer set this would dereference a null title.
    // Build leaves exactly one of them set.
    Scene& scene() { return game ? static_cast<Scene&>(*game) : static_cast<Scene&>(*title); }
    void Build(bool inGame) {
        // The old scene's pictures go before the new ones load, as in the game's loop.
        title.reset();
        game.reset();
        if (inGame) {
            game = std::make_unique<GameScene>();
        } else {
            title = std::make_unique<TitleScene>();
        }
    }
};

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!ParseOptions(args, &options, &error)) {
        err << "kippeldash-sim: " << error << "\n";
        return 2;
    }
    if (options.help) {
        out << kUsage;
        return 0;
    }

    // A fresh program: no keys, the generator and the high score as at start-up. The high
    // score comes from the file even when the run starts in a game, so that a game never
    // overwrites a better record it did not see.
    keyboard::Clear();
    game::ResetRandomForTests();
    store::highScore = 0;
    store::LoadHighScore();
    gfx::InitSurface(app::kClientWidth, app::kClientHeight);

    Current current;
    current.Build(options.startInGame);
    // Index of the first key step not yet applied. It advances only when a step's update equals
    // the current one, so the steps must be in strictly rising order from 1 on; a step whose
    // update has passed would hold back all those behind it.
    size_t nextStep = 0;
    int64_t lastUpdate = 0;
    for (int64_t update = 1; update <= options.updates; ++update) {
        lastUpdate = update;
        if (nextStep < options.keys.size() && options.keys[nextStep].from == update) {
            HoldKeys(options.keys[nextStep++].keys);
        }
        // The result is kept until the end of the pass, so a scene that asks to leave is still
        // traced, drawn and captured once more.
        const SceneResult result = current.scene().Update();
        if (options.trace) {
            if (current.game) {
                TraceGame(out, update, *current.game);
            } else {
                TraceTitle(out, update, *current.title);
            }
        }
        current.scene().Draw();
        // The whole list is scanned at each update, so shots may be given in any order and several
        // may name the same update.
        for (const Shot& shot : options.shots) {
            if (shot.update != update) continue;
            if (!WriteImageFile(shot.path, gfx::Surface(), &error)) {
                err << "kippeldash-sim: --shot: " << error << "\n";
                return 1;
            }
        }
        if (result != kStay) {
            // This must be worked out before Build, which replaces current.game. A game that
            // returns kGoToGame is followed by a new game and the run goes on; any other result
            // except kStay ends the run. Leaving the title never ends it.
            const bool gameEnded = current.game != nullptr && result != kGoToGame;
            current.Build(result == kGoToGame);
            if (gameEnded) break;
        }
    }
    out.flush();
    // A screenshot asked for but never taken is a failure, not a missing file found later.
    for (const Shot& shot : options.shots) {
        // For example, with --updates 100 a shot at 150 fails here, because lastUpdate is 100. A
        // shot at the very update where a game ends passes, since it was written before the loop
        // broke off.
        if (shot.update > lastUpdate) {
            err << "kippeldash-sim: --shot " << shot.update << ":" << shot.path << ": the run ended at update "
                << lastUpdate << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace sim
