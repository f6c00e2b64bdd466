#include <gtest/gtest.h>

#include <memory>

#include "app/application.h"
#include "game/game_scene.h"
#include "gfx/back_buffer.h"
#include "gfx/sprite.h"
#include "tests/fake_platform.h"
#include "tests/scene_support.h"
#include "title/title_scene.h"

namespace {

std::unique_ptr<Scene> MakeRealScene(SceneResult result) {
    if (result == kGoToGame) return std::make_unique<GameScene>();
    return std::make_unique<TitleScene>();
}

// Scenes free their pictures when they are replaced, and the back buffer outlives every
// sprite: hundreds of switches leave the sprite count, and so the memory, where it was.
TEST(SceneLifetime, HundredsOfSwitchesKeepMemoryFlatAndTheBackBufferAlive) {
    fixture::ScratchDir scratch;
    fake::Reset();
    app::ResetForTests();
    gfx::ResetSurfaceForTests();
    ASSERT_TRUE(app::InitApplication(MakeRealScene));
    const int32_t titleSprites = Sprite::liveSpriteCount;
    ASSERT_GT(titleSprites, 0);
    const gfx::Bitmap* surface = &gfx::Surface();

    for (int i = 0; i < 400; ++i) {
        const SceneResult next = (i % 2 == 0) ? kGoToGame : kGoToTitle;
        app::currentScene.reset();
        EXPECT_EQ(Sprite::liveSpriteCount, 0) << "switch " << i;
        app::currentScene = MakeRealScene(next);
        app::currentScene->Update();
        app::currentScene->Draw();
        ASSERT_TRUE(gfx::SurfaceReady());
        ASSERT_EQ(&gfx::Surface(), surface) << "the back buffer is never re-made";
    }
    app::ShutdownApplication();
    EXPECT_EQ(Sprite::liveSpriteCount, 0);
    EXPECT_TRUE(gfx::SurfaceReady());
}

}  // namespace
