#pragma once

#include <cstdint>

#include "app/menu/menu_host.h"
#include "app/replay_shelf.h"
#include "scene/scene.h"
#include "scene/services.h"
#include "title/title_scene.h"

namespace app {

constexpr scene::SceneResult kWatchBestRun = 3;  // Enter on the title
constexpr scene::SceneResult kAttractMode = 4;   // the title left alone for a minute
constexpr int32_t kAttractUpdates = 60 * 30;

// The title with Enter for the record's run, Esc for the menu (when there is one) and, left
// alone, the attract mode.
class ShellTitle : public scene::Scene {
public:
    // attract is read at each update (the menu may turn it off while the title waits behind it).
    ShellTitle(const scene::Services& services, const ReplayShelf* shelf, const bool* attract, bool menu = false)
        : title_(services), shelf_(shelf), attract_(attract), menu_(menu) {}
    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override { title_.Draw(); }
    bool Repeated() const override { return title_.Repeated(); }
    const title::TitleScene& Title() const { return title_; }

private:
    title::TitleScene title_;
    const ReplayShelf* shelf_;
    const bool* attract_;
    bool menu_;
    bool enterWasDown_ = true;  // a key held as the title opens is no press
    bool escapeWasDown_ = true;
    int32_t idle_ = 0;
};

}  // namespace app
