#pragma once

#include <memory>

#include "scene/scene.h"

namespace app {

// The one place that knows the scenes: a game for kGoToGame, the title for anything else
// (at start-up and after every game).
std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result);

}  // namespace app
