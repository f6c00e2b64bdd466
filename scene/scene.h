#pragma once

#include <cstdint>

#include "scene/key_snapshot.h"

namespace gfx {
struct Bitmap;
}

namespace scene {

// What Update asks of the main loop.
using SceneResult = int32_t;
constexpr SceneResult kStay = 0;
constexpr SceneResult kGoToTitle = 1;  // any nonzero value other than kGoToGame means this
constexpr SceneResult kGoToGame = 2;

// One screen of the game. The main loop owns the current one and replaces it when Update
// returns nonzero; the destructor frees the scene's pictures with it.
class Scene {
public:
    virtual ~Scene() = default;
    // Advances one step of game time with this frame's keys.
    virtual SceneResult Update(const KeySnapshot& keys) = 0;
    // Paints the whole frame into the back buffer.
    virtual void Draw() = 0;
    // True when the last Draw left the back buffer as the Draw before it left it, pixel for
    // pixel (a scene that knows its frame stands still): the window need not be sent it again.
    virtual bool Repeated() const { return false; }
    // True when the player may pause this scene (the shell then stops calling Update).
    virtual bool Pausable() const { return false; }
    // True while the scene holds itself still by a key of its own (a watched replay): the
    // title bar says so as it does for a paused game.
    virtual bool Paused() const { return false; }
    // True while the player steers this scene: the shell then hands it the keys of play (the
    // player's bindings, the practice keys only when they are on).
    virtual bool InPlay() const { return false; }
    // True while the scene has something to show over its finished frame (a ghost, a mark):
    // the shell then draws it with DrawOverlay on a copy, before its own overlays, and the
    // back buffer keeps the frame the scene drew.
    virtual bool HasOverlay() const { return false; }
    virtual void DrawOverlay(gfx::Bitmap& /*frame*/) {}
    // True when the scene's overlay goes last, over the shell's own (the menu).
    virtual bool OverlayOnTop() const { return false; }
};

}  // namespace scene
