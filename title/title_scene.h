#pragma once

#include <cstdint>

#include "app/scene.h"
#include "gfx/sprite.h"

// The first screen and the one every run returns to: the logo slides in, the caption
// blinks, the best score shows; a letter, Space or an arrow starts a game.
class TitleScene : public Scene {
public:
    Sprite logo;
    Sprite backdrop;
    Sprite pushAnyKey;
    Sprite highScoreLabel;
    Sprite digits;
    int32_t frameCount = 0;  // updates since the scene was built

    // Loads the pictures, then the high score from its file.
    TitleScene();

    SceneResult Update() override;
    int Draw() override;
};
