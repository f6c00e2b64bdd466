#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "scene/services.h"
#include "gfx/backdrop.h"
#include "gfx/sprite.h"

namespace title {

// The first screen and the one every run returns to: the logo slides in, the caption
// blinks, the best score shows; a letter, Space or an arrow starts a game.
class TitleScene : public scene::Scene {
public:
    gfx::Sprite logo;
    gfx::Backdrop backdrop;
    gfx::Sprite pushAnyKey;
    gfx::Sprite highScoreLabel;
    gfx::Sprite digits;
    int32_t frameCount = 0;  // updates since the scene was built

    // Loads the pictures, then the record from its store. The services must outlive the scene.
    explicit TitleScene(const scene::Services& services);

    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override;
    bool Repeated() const override { return repeated_; }

private:
    // What a frame of the title shows besides its fixed pictures.
    struct Look {
        int32_t logoY = 0;
        bool caption = false;
        uint32_t best = 0;
        bool operator==(const Look& o) const { return logoY == o.logoY && caption == o.caption && best == o.best; }
    };
    scene::Services services_;
    Look drawn_;             // the look of the frame last drawn
    bool drawnOnce_ = false;
    bool repeated_ = false;  // the last Draw drew nothing: the back buffer held its frame
};

}  // namespace title
