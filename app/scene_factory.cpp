#include "app/scene_factory.h"

#include <cstdint>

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

namespace {

class UnbeatableRecord : public scene::RecordStore {
public:
    uint32_t Best() const override { return UINT32_MAX; }
    void Load() override {}
    void Save(uint32_t) override {}
};

}  // namespace

std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result, const scene::Services& services,
                                        bool keepsRecord) {
    if (result != scene::kGoToGame) return std::make_unique<title::TitleScene>(services);
    if (keepsRecord) return std::make_unique<game::GameScene>(services);
    static UnbeatableRecord unbeatable;  // holds nothing: one serves every game
    scene::Services slow = services;
    slow.record = &unbeatable;
    return std::make_unique<game::GameScene>(slow);
}

std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result, bool keepsRecord) {
    return MakeScene(result, TheServices().Get(), keepsRecord);
}

}  // namespace app
