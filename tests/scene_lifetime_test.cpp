#include <gtest/gtest.h>

#include <memory>

#include "app/application.h"
#include "app/scene_factory.h"
#include "gfx/back_buffer.h"
#include "gfx/sprite.h"
#include "tests/fake_platform.h"
#include "tests/largest_allocation.h"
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

// Each picture is decoded once a run: the second game, and the title after it, take their
// pictures from the first ones, so that no game start is late for its decoding. A fresh
// decode of the background alone would allocate its 480 x 360 pixels.
TEST(SceneLifetime, PicturesAreDecodedOnceARun) {
    fixture::ScratchDir scratch;
    fake::Reset();
    gfx::ReleaseSurface();
    app::Application application([](scene::SceneResult result) { return app::MakeScene(result); });
    ASSERT_TRUE(application.Init());
    const size_t background = 480u * 360u * sizeof(uint32_t);
    app::ProcessServices run;  // a run of its own, with no picture decoded yet
    for (const scene::SceneResult first : {scene::kGoToTitle, scene::kGoToGame}) {
        testing_memory::largestAllocation = 0;
        auto scene = app::MakeScene(first, run.Get());
        ASSERT_GE(testing_memory::largestAllocation, background) << "the fixture's backdrop is no full frame";
    }
    for (const scene::SceneResult next : {scene::kGoToGame, scene::kGoToTitle, scene::kGoToGame}) {
        testing_memory::largestAllocation = 0;
        auto again = app::MakeScene(next, run.Get());
        EXPECT_LT(testing_memory::largestAllocation, background) << "scene " << next << " decoded its pictures again";
    }
}

}  // namespace
