#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "scene/services.h"
#include "game/level_tables.h"
#include "gfx/sprite.h"

namespace game {

enum class ObstacleKind : int32_t {
    Bottom,  // grows up from the bottom edge, drawn with bottomObstacle
    Top,     // hangs from the top edge, drawn with topObstacle
};

struct Obstacle {
    ObstacleKind kind = ObstacleKind::Bottom;
    int32_t x = 0;  // the picture's top left corner
    int32_t y = 0;
};

const HitBox& HitBoxOf(ObstacleKind kind);

// The play screen: steer between the trees, score near misses, climb ten levels; the
// first touch starts the game-over sequence, after which Update asks for the title.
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

    int32_t level = 0;
    // Kept unsigned so that a very long run wraps instead of overflowing; it is compared
    // with the high score as unsigned and shown as a signed 32-bit number.
    uint32_t score = 0;
    int32_t recordEnabled = 1;  // cleared for good by W or a digit key
    int32_t levelLength = kLevelLength;
    int32_t levelTimer = kLevelLength;
    int32_t bannerTimer = 0;  // 0: no banner; else frames it has been shown
    Obstacle obstacles[kObstacleSlots];
    Obstacle nextObstacle;  // what the next spawn places
    Obstacle lastObstacle;  // what the last spawn placed
    int32_t obstacleCount = 0;
    int32_t spawnDelay = 0;
    int32_t scrollX = 0;  // in (-background.width, 0]
    int32_t animCounter = 0;
    int32_t hitTimer = 0;  // 0 while playing
    int32_t showHitBoxes = 0;

    // The services must outlive the scene.
    explicit GameScene(const scene::Services& services);

    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override;
    bool Pausable() const override { return true; }
    bool InPlay() const override { return true; }

    // Places nextObstacle and draws the one after it (spawner.cpp).
    void SpawnObstacle();

private:
    void Report(scene::EventKind kind, uint32_t value = 0) { services_.events->Report({kind, value}); }
    void MoveHero(const scene::KeySnapshot& keys);
    void MoveObstacles();
    void ReadPracticeKeys(const scene::KeySnapshot& keys);
    void DrawHitBoxes();

    scene::Services services_;
    bool started_ = false;
};

}  // namespace game
