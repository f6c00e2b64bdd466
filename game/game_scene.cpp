#include "game/game_scene.h"

#include "gfx/digit_readout.h"
#include "scene/practice_keys.h"

namespace game {

namespace {

constexpr int32_t kScoreX = 80;
constexpr int32_t kOuchHiddenY = 360;
constexpr int32_t kGameOverEnd = 200;  // hitTimer past this ends the game
constexpr int32_t kBannerFrames = 80;

}  // namespace

const HitBox& HitBoxOf(ObstacleKind kind) {
    return kind == ObstacleKind::Bottom ? bottomObstacleHitBox : topObstacleHitBox;
}

GameScene::GameScene(const scene::Services& services) : services_(services) {
    background.Load("BACK");
    heroFrame1.Load("KIPPEL1", "KIPPEL1_MASK");
    heroFrame2.Load("KIPPEL2", "KIPPEL2_MASK");
    bottomObstacle.Load("SYOGAI1", "SYOGAI1_MASK");
    topObstacle.Load("SYOGAI2", "SYOGAI2_MASK");
    scoreLabel.Load("SCORE", "SCORE_MASK");
    digits.Load("NUMBER", "NUMBER_MASK");
    levelUpBanner.Load("LEVELUP", "LEVELUP_MASK");
    hitBoxOverlay.Load("BLEND", "BLEND_MASK");
    ouchPicture.Load("ITETE", "ITETE_MASK");

    heroFrame1.x = heroFrame2.x = kHeroX;
    heroFrame1.y = heroFrame2.y = kHeroStartY;
    digits.width = gfx::kDigitWidth;
    levelUpBanner.x = 0;
    levelUpBanner.y = 330;
    ouchPicture.y = kOuchHiddenY;
    // The first update places a bottom tree at mid height.
    nextObstacle.kind = ObstacleKind::Bottom;
    nextObstacle.x = kObstacleEntryX;
    nextObstacle.y = 200;
}

scene::SceneResult GameScene::Update(const scene::KeySnapshot& keys) {
    if (!started_) {
        started_ = true;
        Report(scene::EventKind::GameStart, *services_.random);
    }
    // Without a background picture there is nothing to wrap at; the offset stays put.
    if (background.width > 0) scrollX = (scrollX - backgroundSpeed[level]) % background.width;

    if (hitTimer == 0) {
        MoveHero(keys);
    } else {
        heroFrame1.x -= obstacleSpeed[level];
        heroFrame2.x -= obstacleSpeed[level];
        if (hitTimer > 3 && hitTimer < 30) {
            if (ouchPicture.y == kOuchHiddenY) Report(scene::EventKind::Ouch);
            ouchPicture.y = 30 - hitTimer;
        }
        hitTimer += 3;
        if (hitTimer > kGameOverEnd) {
            Report(scene::EventKind::GameEnd, score);
            return scene::kGoToTitle;
        }
    }

    animCounter = animCounter % 4 + 1;
    MoveObstacles();

    if (spawnDelay == 0) {
        SpawnObstacle();
    } else {
        --spawnDelay;
    }

    --levelTimer;
    if (levelTimer == 0 && level < kTopLevel) {
        bannerTimer = 1;
        ++level;
        levelTimer = levelLength;
        Report(scene::EventKind::LevelUp, static_cast<uint32_t>(level));
    }

    ReadPracticeKeys(keys);
    return scene::kStay;
}

void GameScene::MoveHero(const scene::KeySnapshot& keys) {
    int32_t y = heroFrame1.y;
    if (keys.IsDown(vk::Up)) y -= heroSpeed[level];
    if (keys.IsDown(vk::Down)) y += heroSpeed[level];
    if (y < kHeroMinY) y = kHeroMinY;
    if (y > kHeroMaxY) y = kHeroMaxY;
    heroFrame1.y = heroFrame2.y = y;
}

void GameScene::MoveObstacles() {
    const HitBox& hero = heroHitBox;
    for (int32_t i = 0; i < obstacleCount; ++i) {
        obstacles[i].x -= obstacleSpeed[level];
        if (obstacles[i].x <= kObstacleGoneX) {
            // The last one fills the gap; it is tested below in this same pass but not
            // moved, and the loop does not come back to it.
            obstacles[i] = obstacles[obstacleCount - 1];
            --obstacleCount;
        }
        const Obstacle& o = obstacles[i];
        const HitBox& box = HitBoxOf(o.kind);
        const int32_t hx = heroFrame1.x;
        const int32_t hy = heroFrame1.y;
        if (!OverlapX(box, o.x, hero, hx)) continue;

        if (OverlapY(box, o.y, hero, hy)) {
            // The hit is met again on each update the hero still overlaps; the touch is the first.
            if (hitTimer == 0) Report(scene::EventKind::Touch, score);
            hitTimer = 1;
            if (recordEnabled && score > services_.record->Best()) {
                services_.record->Save(score);
                Report(scene::EventKind::NewRecord, score);
            }
        }
        if (hitTimer == 0) {
            // The closer the pass, the smaller the divisor.
            int32_t d = o.kind == ObstacleKind::Bottom ? (o.y + box.top) - hy + hero.bottom
                                                       : box.bottom - o.y + hero.top + hy;
            if (d == 0) d = 1;
            const int32_t points = ((level + 1) * 200) / d;
            score += static_cast<uint32_t>(points);
            if (points > 0) Report(scene::EventKind::NearMiss, static_cast<uint32_t>(points));
        }
    }
}

void GameScene::ReadPracticeKeys(const scene::KeySnapshot& keys) {
    // In the table's order: with several down the last tested wins.
    for (const scene::PracticeKey& p : scene::kPracticeKeys) {
        if (!keys.IsDown(p.key)) continue;
        if (p.what == scene::Practice::HideHitBoxes) {
            showHitBoxes = 0;
            continue;
        }
        if (p.what == scene::Practice::ShowHitBoxes) {
            showHitBoxes = 1;
        } else {
            level = p.level;
        }
        recordEnabled = 0;
    }
}

void GameScene::Draw() {
    background.x = scrollX;
    background.Draw(*services_.surface);
    background.x = scrollX + background.width;
    background.Draw(*services_.surface);

    (animCounter < 2 ? heroFrame1 : heroFrame2).Draw(*services_.surface);

    for (int32_t i = 0; i < obstacleCount; ++i) {
        gfx::Sprite& picture = obstacles[i].kind == ObstacleKind::Bottom ? bottomObstacle : topObstacle;
        picture.x = obstacles[i].x;
        picture.y = obstacles[i].y;
        picture.Draw(*services_.surface);
    }

    if (hitTimer != 0) ouchPicture.Draw(*services_.surface);

    scoreLabel.Draw(*services_.surface);
    gfx::DrawDigitReadout(*services_.surface, digits, kScoreX, score);

    if (bannerTimer != 0) {
        if (bannerTimer % 8 < 4) levelUpBanner.Draw(*services_.surface);
        // Counted in drawn frames, not updates.
        if (++bannerTimer > kBannerFrames) bannerTimer = 0;
    }

    if (showHitBoxes) DrawHitBoxes();
}

void GameScene::DrawHitBoxes() {
    auto overlay = [this](const HitBox& box, int32_t x, int32_t y) {
        hitBoxOverlay.x = x + box.left;
        hitBoxOverlay.y = y + box.top;
        hitBoxOverlay.width = box.right - box.left;
        hitBoxOverlay.height = box.bottom - box.top;
        hitBoxOverlay.Draw(*services_.surface);
    };
    for (int32_t i = 0; i < obstacleCount; ++i) {
        overlay(HitBoxOf(obstacles[i].kind), obstacles[i].x, obstacles[i].y);
    }
    overlay(heroHitBox, heroFrame1.x, heroFrame1.y);
}

}  // namespace game
