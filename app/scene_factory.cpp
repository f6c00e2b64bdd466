#include "app/scene_factory.h"

#include "game/game_scene.h"
#include "title/title_scene.h"

namespace app {

std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result) {
    if (result == scene::kGoToGame) return std::make_unique<game::GameScene>();
    return std::make_unique<title::TitleScene>();
}

}  // namespace app
