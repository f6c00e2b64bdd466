#include "app/scene_factory.h"

#include <cstdint>

#include "app/menu/menu_scene.h"
#include "app/shell_title.h"
#include "app/watched_replay.h"
#include "game/game_scene.h"
#include "game/spawner.h"
#include "replay/daily.h"
#include "title/title_scene.h"

namespace app {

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

class UnbeatableRecord : public scene::RecordStore {
public:
    uint32_t Best() const override { return UINT32_MAX; }
    void Load() override {}
    void Save(uint32_t) override {}
};

// A game's services: a game that keeps no record meets one no score beats.
scene::Services GameServices(const scene::Services& services, bool keepsRecord) {
    if (keepsRecord) return services;
    static UnbeatableRecord unbeatable;  // holds nothing: one serves every game
    scene::Services slow = services;
    slow.record = &unbeatable;
    return slow;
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
        return std::make_unique<RecordedGame>(GameServices(services, false), shell.shelf, daily);
    }
    if (result == scene::kGoToGame) {
        return std::make_unique<RecordedGame>(GameServices(services, shell.keepsRecord), shell.shelf, shell.conditions);
    }
    return std::make_unique<ShellTitle>(services, shell.shelf, shell.attract, shell.host != nullptr);
}

}  // namespace app
