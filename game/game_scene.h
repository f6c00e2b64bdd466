#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "scene/services.h"
#include "game/rules.h"
#include "gfx/sprite.h"

namespace game {

// The play screen: steer between the trees, score near misses, climb ten levels; the
// first touch starts the game-over sequence, after which Update asks for the title.
// The rules act on `state` (game/rules.h); this scene feeds them the keys and the shell's
// generator, and draws the state. The sprites hold pictures only: where each goes is read
// from the state at each Draw.
class GameScene : public scene::Scene {
public:
    gfx::Sprite background;
    gfx::Sprite heroFrame1;
    gfx::Sprite heroFrame2;
    gfx::Sprite bottomObstacle;
    gfx::Sprite topObstacle;
    gfx::Sprite scoreLabel;
    gfx::Sprite digits;
    gfx::Sprite levelUpBanner;
    gfx::Sprite hitBoxOverlay;
    gfx::Sprite ouchPicture;

    State state;

    // Drawing only: what no rule reads.
    int32_t bannerTimer = 0;  // 0: no banner; else frames it has been shown
    int32_t scrollX = 0;      // in (-background.width, 0]

    // The services must outlive the scene.
    explicit GameScene(const scene::Services& services);

    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override;
    bool Pausable() const override { return true; }
    bool InPlay() const override { return true; }

private:
    void DrawHitBoxes();

    scene::Services services_;
    bool started_ = false;
};

}  // namespace game
