#include <gtest/gtest.h>

#include <memory>

#include "app/application.h"
#include "app/scene_factory.h"
#include "gfx/back_buffer.h"
#include "gfx/sprite.h"
#include "tests/fake_platform.h"
#include "tests/scene_support.h"

namespace {

// Scenes free their pictures when they are replaced, and the back buffer outlives every
// sprite: hundreds of switches leave the sprite count, and so the memory, where it was.
TEST(SceneLifetime, HundredsOfSwitchesKeepMemoryFlatAndTheBackBufferAlive) {
    fixture::ScratchDir scratch;
    fake::Reset();
    gfx::ReleaseSurface();
    const scene::KeySnapshot keys;
    {
        app::Application application([](scene::SceneResult result) { return app::MakeScene(result); });
        ASSERT_TRUE(application.Init());
        const int32_t titleSprites = gfx::Sprite::liveSpriteCount;
        ASSERT_GT(titleSprites, 0);
        const gfx::Bitmap* surface = &gfx::Surface();

        for (int i = 0; i < 400; ++i) {
            const scene::SceneResult next = (i % 2 == 0) ? scene::kGoToGame : scene::kGoToTitle;
            {
                std::unique_ptr<scene::Scene> current = app::MakeScene(next);
                EXPECT_GT(gfx::Sprite::liveSpriteCount, titleSprites);
                current->Update(keys);
                current->Draw();
            }
            EXPECT_EQ(gfx::Sprite::liveSpriteCount, titleSprites) << "switch " << i;
            ASSERT_TRUE(gfx::SurfaceReady());
            ASSERT_EQ(&gfx::Surface(), surface) << "the back buffer is never re-made";
        }
    }
    EXPECT_EQ(gfx::Sprite::liveSpriteCount, 0) << "the program's end frees the last scene";
}

}  // namespace
