#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/rules.h"
#include "gfx/bitmap.h"
#include "gfx/pictures.h"
#include "replay/format.h"
#include "replay/game_state.h"
#include "app/menu/menu_font.h"
#include "scene/scene.h"

namespace app {

// A kept run flown again beside a live game: a second copy of the rules, fed the run's own
// keys, one update for each update of the live game. Only its hero is shown, see-through,
// over the finished frame; nothing of it reaches the live game's rules or frames.
class Ghost {
public:
    static constexpr int32_t kFadeFrames = 30;  // a second to fade out where it fell

    // Null when the bytes are no readable replay.
    static std::unique_ptr<Ghost> Make(const std::string& bytes, gfx::Pictures* pictures);

    // One update of the ghost's own game; past its last update it stands and fades.
    void Step();
    // Its hero over frame, half see-through (fading once its run is over).
    void Draw(gfx::Bitmap& frame);
    bool Visible() const { return fade_ > 0; }
    const game::State& State() const { return state_; }
    const replay::Replay& Run() const { return replay_; }
    bool Over() const { return updates_ >= replay_.updates; }

private:
    Ghost(replay::Replay replay, gfx::Pictures* pictures);

    replay::Replay replay_;
    replay::KeyFeed feed_;
    game::State state_;
    uint32_t updates_ = 0;
    int32_t fade_ = kFadeFrames;  // frames of visibility left once over
    std::shared_ptr<const gfx::Bitmap> hero_[2], mask_[2];
};

// The live game with what the shell shows beside it: a ghost (stepped after each of the game's
// updates) and a mark naming the kind of run ("DAILY 2027-01-05"), both drawn as overlays on
// a copy of the finished frame. Either may be absent.
class GhostedGame : public scene::Scene {
public:
    GhostedGame(std::unique_ptr<scene::Scene> game, std::unique_ptr<Ghost> ghost, std::string mark,
                gfx::Pictures* pictures);
    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override { game_->Draw(); }
    bool Pausable() const override { return game_->Pausable(); }
    bool Paused() const override { return game_->Paused(); }
    bool InPlay() const override { return game_->InPlay(); }
    bool HasOverlay() const override {
        return (ghost_ != nullptr && ghost_->Visible()) || !mark_.empty() || game_->HasOverlay();
    }
    void DrawOverlay(gfx::Bitmap& frame) override;
    const scene::Scene& Game() const { return *game_; }
    const Ghost* TheGhost() const { return ghost_.get(); }  // null: none

private:
    std::unique_ptr<scene::Scene> game_;
    std::unique_ptr<Ghost> ghost_;
    std::string mark_;
    MenuFont font_;
};

}  // namespace app
