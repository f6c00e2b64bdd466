#include <memory>

#include "app/application.h"
#include "game/game_scene.h"
#include "title/title_scene.h"

namespace {

// A game when the scene asks for one; the title at start-up and after every game.
std::unique_ptr<Scene> MakeScene(SceneResult result) {
    if (result == kGoToGame) return std::make_unique<GameScene>();
    return std::make_unique<TitleScene>();
}

}  // namespace

int main(int, char**) { return app::Run(MakeScene); }
