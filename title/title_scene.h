#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "scene/services.h"
#include "gfx/sprite.h"

namespace title {

// The first screen and the one every run returns to: the logo slides in, the caption
// blinks, the best score shows; a letter, Space or an arrow starts a game.
class TitleScene : public scene::Scene {
public:
    gfx::Sprite logo;
    gfx::Sprite backdrop;
    gfx::Sprite pushAnyKey;
    gfx::Sprite highScoreLabel;
    gfx::Sprite digits;
    int32_t frameCount = 0;  // updates since the scene was built

    // Loads the pictures, then the record from its store. The services must outlive the scene.
    explicit TitleScene(const scene::Services& services);

    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override;

private:
    scene::Services services_;
};

}  // namespace title
