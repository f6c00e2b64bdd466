#include "game/game_scene.h"

#include "gfx/digit_readout.h"

namespace game {

namespace {

constexpr int32_t kScoreX = 80;
constexpr int32_t kBannerFrames = 80;

}  // namespace

GameScene::GameScene(const scene::Services& services) : services_(services) {
    background.Load(services_.pictures, "BACK");
    heroFrame1.Load(services_.pictures, "KIPPEL1", "KIPPEL1_MASK");
    heroFrame2.Load(services_.pictures, "KIPPEL2", "KIPPEL2_MASK");
    bottomObstacle.Load(services_.pictures, "SYOGAI1", "SYOGAI1_MASK");
    topObstacle.Load(services_.pictures, "SYOGAI2", "SYOGAI2_MASK");
    scoreLabel.Load(services_.pictures, "SCORE", "SCORE_MASK");
    digits.Load(services_.pictures, "NUMBER", "NUMBER_MASK");
    levelUpBanner.Load(services_.pictures, "LEVELUP", "LEVELUP_MASK");
    hitBoxOverlay.Load(services_.pictures, "BLEND", "BLEND_MASK");
    ouchPicture.Load(services_.pictures, "ITETE", "ITETE_MASK");

    if (services_.random != nullptr) state.random = *services_.random;
    digits.width = gfx::kDigitWidth;
    levelUpBanner.x = 0;
    levelUpBanner.y = 330;
}

scene::SceneResult GameScene::Update(const scene::KeySnapshot& keys) {
    if (!started_) {
        started_ = true;
        if (services_.events != nullptr) services_.events->Report({scene::EventKind::GameStart, *services_.random});
    }
    // Without a background picture there is nothing to wrap at; the offset stays put.
    if (background.width > 0) scrollX = (scrollX - backgroundSpeed[state.level]) % background.width;

    // The generator is the shell's, shared by every game of a run: in for the update, out after.
    state.random = *services_.random;
    const StepResult step = Step(state, KeysOf(keys), Hooks{services_.events, services_.record});
    *services_.random = state.random;
    if (step.levelUp) bannerTimer = 1;
    return step.gameOver ? scene::kGoToTitle : scene::kStay;
}

void GameScene::Draw() {
    background.x = scrollX;
    background.Draw(*services_.surface);
    background.x = scrollX + background.width;
    background.Draw(*services_.surface);

    gfx::Sprite& hero = state.animCounter < 2 ? heroFrame1 : heroFrame2;
    hero.x = state.heroX;
    hero.y = state.heroY;
    hero.Draw(*services_.surface);

    for (int32_t i = 0; i < state.obstacleCount; ++i) {
        const Obstacle& o = state.obstacles[i];
        gfx::Sprite& picture = o.kind == ObstacleKind::Bottom ? bottomObstacle : topObstacle;
        picture.x = o.x;
        picture.y = o.y;
        picture.Draw(*services_.surface);
    }

    if (state.hitTimer != 0) {
        ouchPicture.y = state.ouchY;
        ouchPicture.Draw(*services_.surface);
    }

    scoreLabel.Draw(*services_.surface);
    gfx::DrawDigitReadout(*services_.surface, digits, kScoreX, state.score);

    if (bannerTimer != 0) {
        if (bannerTimer % 8 < 4) levelUpBanner.Draw(*services_.surface);
        // Counted in drawn frames, not updates.
        if (++bannerTimer > kBannerFrames) bannerTimer = 0;
    }

    if (state.showHitBoxes) DrawHitBoxes();
}

void GameScene::DrawHitBoxes() {
    auto overlay = [this](const HitBox& box, int32_t x, int32_t y) {
        hitBoxOverlay.x = x + box.left;
        hitBoxOverlay.y = y + box.top;
        hitBoxOverlay.width = box.right - box.left;
        hitBoxOverlay.height = box.bottom - box.top;
        hitBoxOverlay.Draw(*services_.surface);
    };
    for (int32_t i = 0; i < state.obstacleCount; ++i) {
        const Obstacle& o = state.obstacles[i];
        overlay(HitBoxOf(o.kind), o.x, o.y);
    }
    overlay(heroHitBox, state.heroX, state.heroY);
}

}  // namespace game
