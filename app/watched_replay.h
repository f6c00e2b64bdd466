#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/menu/menu_font.h"
#include "game/game_scene.h"
#include "gfx/sprite.h"
#include "replay/format.h"
#include "replay/game_state.h"
#include "scene/scene.h"
#include "scene/services.h"

namespace app {

// A replay played on the game's own scene: its keys drive it, the player's only steer the
// watching. Watch: Esc or Enter ends it, Tab switches 1x and 4x, P or Pause pauses and goes
// on (here, not in the shell, whose Esc would pause). Attract: any key ends it. It keeps no
// record and writes nothing.
class WatchedReplay : public scene::Scene {
public:
    enum class Mode { Watch, Attract };
    static constexpr int32_t kFastUpdates = 4;

    // Null when the bytes are no readable replay. events may be null.
    // The scene draws into base's surface, reports to its events (null: to no one) and takes
    // its pictures; it keeps no record and has a generator of its own.
    static std::unique_ptr<WatchedReplay> Make(const std::string& bytes, const scene::Services& base,
                                               Mode mode = Mode::Watch);
    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override;
    const game::GameScene& Game() const { return *game_; }
    bool Paused() const override { return paused_; }

private:
    struct NoRecord : scene::RecordStore {
        uint32_t Best() const override { return UINT32_MAX; }
        void Load() override {}
        void Save(uint32_t) override {}
    };
    WatchedReplay(replay::Replay replay, const scene::Services& base, Mode mode);
    bool Pressed(const scene::KeySnapshot& keys, int key) const;

    replay::Replay replay_;
    Mode mode_;
    NoRecord record_;
    uint32_t random_;
    scene::Services services_;
    std::unique_ptr<game::GameScene> game_;
    replay::KeyFeed feed_;
    gfx::Sprite mark_;
    // The pace and the way back, while watching: lettered once, so that no font is kept for it.
    LetteredLine hint_[2];  // at 1x, at 4x
    scene::KeySnapshot lastKeys_;
    uint32_t played_ = 0;
    bool fast_ = false;
    bool paused_ = false;
};

}  // namespace app
