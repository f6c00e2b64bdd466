#include "app/scene_factory.h"

#include "game/game_scene.h"
#include "game/spawner.h"
#include "gfx/back_buffer.h"
#include "store/high_score.h"
#include "title/title_scene.h"

namespace app {

uint32_t RecordFile::Best() const { return store::highScore; }

void RecordFile::Load() { store::LoadHighScore(); }

void RecordFile::Save(uint32_t score) {
    store::highScore = score;
    store::SaveHighScore();
}

void EventHub::Report(const scene::Event& event) {
    for (const Listener& listener : listeners_) listener(event);
}

ProcessServices::ProcessServices() : random(game::kFirstRandomState) {}

scene::Services ProcessServices::Get() {
    scene::Services services;
    services.record = &record;
    services.random = &random;
    services.surface = &gfx::Surface();
    services.events = &events;
    return services;
}

ProcessServices& TheServices() {
    static ProcessServices services;
    return services;
}

std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result, const scene::Services& services) {
    if (result == scene::kGoToGame) return std::make_unique<game::GameScene>(services);
    return std::make_unique<title::TitleScene>(services);
}

std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result) { return MakeScene(result, TheServices().Get()); }

std::unique_ptr<scene::Scene> MakeShellScene(scene::SceneResult result, const scene::Services& services,
                                             ShellScenes& shell) {
    std::string watch;
    WatchedReplay::Mode mode = WatchedReplay::Mode::Watch;
    if (result == scene::kStay && !shell.firstReplay.empty()) {
        watch.swap(shell.firstReplay);
    } else if ((result == kWatchBestRun || result == kAttractMode) && shell.shelf != nullptr) {
        watch = shell.shelf->BestRun();
        if (result == kAttractMode) mode = WatchedReplay::Mode::Attract;
    }
    if (!watch.empty()) {
        if (auto watched = WatchedReplay::Make(watch, services.surface, services.events, mode)) return watched;
    }
    if (result == scene::kGoToGame) return std::make_unique<RecordedGame>(services, shell.shelf, shell.conditions);
    return std::make_unique<ShellTitle>(services, shell.shelf, shell.attract);
}

}  // namespace app
