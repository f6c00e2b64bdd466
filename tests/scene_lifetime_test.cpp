#include <gtest/gtest.h>

#include <memory>

#include "app/application.h"
#include "app/scene_factory.h"
#include "gfx/sprite.h"
#include "tests/fake_platform.h"
#include "tests/largest_allocation.h"
#include "tests/scene_support.h"

namespace {

// Scenes let go of their pictures when they are replaced, and the back buffer outlives every
// scene: hundreds of switches leave the pictures held, and so the memory, where they were.
TEST(SceneLifetime, HundredsOfSwitchesKeepMemoryFlatAndTheBackBufferAlive) {
    fixture::ScratchDir scratch;
    fake::Reset();
    const scene::KeySnapshot keys;
    app::RunServices run;
    gfx::Bitmap* firstSurface = nullptr;
    {
        app::Application application([&run, &firstSurface](scene::SceneResult result, gfx::Bitmap& surface) {
            firstSurface = &surface;
            return app::MakeScene(result, run.Get(surface));
        });
        ASSERT_TRUE(application.Init());
        ASSERT_NE(firstSurface, nullptr);
        const long titleHolds = run.pictures.HeldBySprites();
        ASSERT_GT(titleHolds, 0);
        gfx::Bitmap* const surface = firstSurface;
        for (int i = 0; i < 400; ++i) {
            const scene::SceneResult next = (i % 2 == 0) ? scene::kGoToGame : scene::kGoToTitle;
            {
                std::unique_ptr<scene::Scene> current = app::MakeScene(next, run.Get(*surface));
                EXPECT_GT(run.pictures.HeldBySprites(), titleHolds);
                current->Update(keys);
                current->Draw();
            }
            EXPECT_EQ(run.pictures.HeldBySprites(), titleHolds) << "switch " << i;
            ASSERT_EQ(surface->width, 480) << "the back buffer is never let go";
        }
    }
    EXPECT_EQ(run.pictures.HeldBySprites(), 0) << "the program's end frees the last scene";
}

// Each picture is decoded once a run: the second game, and the title after it, take their
// pictures from the first ones, so that no game start is late for its decoding. A fresh
// decode of the game's background alone would allocate its 480 x 360 pixels; the title's
// backdrop is never decoded on its own (it is drawn from its bytes).
TEST(SceneLifetime, PicturesAreDecodedOnceARun) {
    fixture::ScratchDir scratch;
    fake::Reset();
    const size_t background = 480u * 360u * sizeof(uint32_t);
    app::RunServices run;  // a run of its own, with no picture decoded yet
    gfx::Bitmap surface(480, 360);
    testing_memory::largestAllocation = 0;
    app::MakeScene(scene::kGoToTitle, run.Get(surface))->Draw();
    EXPECT_LT(testing_memory::largestAllocation, background) << "the title made a whole frame of its own";
    testing_memory::largestAllocation = 0;
    app::MakeScene(scene::kGoToGame, run.Get(surface));
    ASSERT_GE(testing_memory::largestAllocation, background) << "the fixture's background is no full frame";
    for (const scene::SceneResult next : {scene::kGoToGame, scene::kGoToTitle, scene::kGoToGame}) {
        testing_memory::largestAllocation = 0;
        auto again = app::MakeScene(next, run.Get(surface));
        EXPECT_LT(testing_memory::largestAllocation, background) << "scene " << next << " decoded its pictures again";
    }
}

}  // namespace
