#include "app/scene_factory.h"

#include <cstdint>

#include "app/ghost.h"
#include "app/menu/menu_scene.h"
#include "app/shell_title.h"
#include "app/watched_replay.h"
#include "game/game_scene.h"
#include "game/spawner.h"
#include "replay/daily.h"
#include "title/title_scene.h"

namespace app {

// Listeners run inside this call. None may call Listen from here: growing the vector would
// invalidate the loop's iterators.
void EventHub::Report(const scene::Event& event) {
    for (const Listener& listener : listeners_) listener(event);
}

RunServices::RunServices(std::string recordDirectory, gfx::BitmapLookup bitmaps)
    : record(std::move(recordDirectory)), random(game::kFirstRandomState), pictures(bitmaps) {}

scene::Services RunServices::Get(gfx::Bitmap& surface) {
    scene::Services services;
    services.record = &record;
    services.random = &random;
    services.surface = &surface;
    services.events = &events;
    services.pictures = &pictures;
    return services;
}

namespace {

// A game's services: a game that keeps no record has none to save to (the rules save to no
// null record: no score beats it).
scene::Services GameServices(const scene::Services& services, bool keepsRecord) {
    if (keepsRecord) return services;
    scene::Services slow = services;
    slow.record = nullptr;
    return slow;
}

// A game as it is, or inside a GhostedGame when there is a ghost or a mark to show.
std::unique_ptr<scene::Scene> WithOverlays(std::unique_ptr<scene::Scene> game, const std::string& ghostRun,
                                           std::string mark, const scene::Services& services) {
    std::unique_ptr<Ghost> ghost = ghostRun.empty() ? nullptr : Ghost::Make(ghostRun, services.pictures);
    if (ghost == nullptr && mark.empty()) return game;
    return std::make_unique<GhostedGame>(std::move(game), std::move(ghost), std::move(mark), services.pictures);
}

}  // namespace

std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result, const scene::Services& services,
                                        bool keepsRecord) {
    if (result != scene::kGoToGame) return std::make_unique<title::TitleScene>(services);
    return std::make_unique<game::GameScene>(GameServices(services, keepsRecord));
}

RunConditions ConditionsOf(const Settings& settings) {
    RunConditions conditions;
    conditions.speed = static_cast<uint16_t>(settings.speed);
    conditions.oneButton = settings.controls.oneButton;
    return conditions;
}

std::unique_ptr<scene::Scene> MakeShellScene(scene::SceneResult result, const scene::Services& services,
                                             ShellScenes& shell) {
    if (result == kOpenMenu) return std::make_unique<MenuScene>(services, shell);
    std::string watch;
    WatchedReplay::Mode mode = WatchedReplay::Mode::Watch;
    if (result == kWatchChosen) {
        watch.swap(shell.chosenRun);
    } else if (result == scene::kStay && !shell.firstReplay.empty()) {
        watch.swap(shell.firstReplay);
    } else if ((result == kWatchBestRun || result == kAttractMode) && shell.shelf != nullptr) {
        watch = shell.shelf->BestRun();
        if (result == kAttractMode) mode = WatchedReplay::Mode::Attract;
    }
    if (!watch.empty()) {
        if (auto watched = WatchedReplay::Make(watch, services, mode)) return watched;
    }
    if (result == kDailyRun || (result == scene::kGoToGame && shell.conditions.daily)) {
        // The day's course: only the generator's first state is chosen; the rules are the
        // rules. It keeps no record, as a slowed game keeps none.
        RunConditions daily = shell.conditions;
        daily.daily = true;
        if (result == kDailyRun) daily.day = shell.today;
        if (services.random != nullptr) *services.random = replay::DailyState(daily.day);
        // Beside the run given to race, or as the settings choose: the day's best on the board
        // (when the menu found one), the day's best kept here, or none.
        std::string ghost = shell.ghost;
        if (ghost.empty() && shell.dailyGhost == GhostChoice::Board) ghost = shell.boardGhost;
        if (ghost.empty() && shell.dailyGhost != GhostChoice::Off && shell.shelf != nullptr) {
            ghost = shell.shelf->DailyBest(daily.day);
        }
        return WithOverlays(std::make_unique<RecordedGame>(GameServices(services, false), shell.shelf, daily), ghost,
                            "DAILY " + replay::FormatDate(replay::DateOfDay(daily.day)), services);
    }
    if (result == kRaceBest && shell.shelf != nullptr) {
        // The record run's course and its ghost: the player knows the trees, so the game keeps
        // nothing, no record and no file to post.
        const std::string best = shell.shelf->BestRun();
        replay::Replay run;
        std::string why;
        if (replay::Decode(best, &run, &why)) {
            if (services.random != nullptr) *services.random = run.startState;
            return WithOverlays(std::make_unique<RecordedGame>(GameServices(services, false), nullptr, shell.conditions),
                                best, "RACE", services);
        }
    }
    if (result == scene::kGoToGame || result == kRaceBest) {
        return WithOverlays(
            std::make_unique<RecordedGame>(GameServices(services, shell.keepsRecord), shell.shelf, shell.conditions),
            shell.ghost, "", services);
    }
    return std::make_unique<ShellTitle>(services, shell.shelf, &shell.attract, shell.host != nullptr);
}

}  // namespace app
