#pragma once

#include <cstdint>

#include "app/keyboard.h"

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
    // Advances one step of game time.
    virtual SceneResult Update() = 0;
    // Paints the whole frame into the back buffer.
    virtual int Draw() = 0;
};
