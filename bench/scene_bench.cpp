#include <benchmark/benchmark.h>

#include "app/application.h"
#include "app/scene_factory.h"
#include "game/game_scene.h"
#include "gfx/bitmap.h"
#include "title/title_scene.h"

namespace {

using game::GameScene;
using title::TitleScene;

const scene::KeySnapshot noKeys;

// One run's services and back buffer for every benchmark, as the shell holds them.
scene::Services Services() {
    static app::RunServices run;
    static gfx::Bitmap surface(app::kClientWidth, app::kClientHeight);
    return run.Get(surface);
}

void EnsureSurface() {}

// The heaviest frame the rules allow: level 9 (a tree on every update, 35 pixels a step, so
// 18 on the list at once), every hit box shown, the banner and the ouch picture on top.
void BM_HeaviestGameFrame(benchmark::State& state) {
    EnsureSurface();
    GameScene scene(Services());
    scene.state.level = 9;
    scene.state.showHitBoxes = 1;
    for (int i = 0; i < 40; ++i) {  // fill the field; keep the hero in play meanwhile
        scene.state.hitTimer = 0;
        scene.Update(noKeys);
    }
    for (auto _ : state) {
        scene.state.hitTimer = 10;  // the ouch picture in view, the sequence never running out
        scene.state.heroX = 10;
        scene.bannerTimer = 1;
        benchmark::DoNotOptimize(scene.Update(noKeys));
        scene.Draw();
        benchmark::ClobberMemory();
    }
    state.counters["trees"] = scene.state.obstacleCount;
}
BENCHMARK(BM_HeaviestGameFrame);

void BM_BuildGameScene(benchmark::State& state) {
    EnsureSurface();
    for (auto _ : state) {
        GameScene scene(Services());
        benchmark::DoNotOptimize(scene.background.width);
    }
}
BENCHMARK(BM_BuildGameScene);

// Includes reading hiscore.cfg from the current directory, as every title does.
void BM_BuildTitleScene(benchmark::State& state) {
    EnsureSurface();
    for (auto _ : state) {
        TitleScene scene(Services());
        benchmark::DoNotOptimize(scene.logo.width);
    }
}
BENCHMARK(BM_BuildTitleScene);

void BM_TitleFrame(benchmark::State& state) {
    EnsureSurface();
    TitleScene scene(Services());
    scene.frameCount = 30;  // the caption in view
    for (auto _ : state) {
        scene.frameCount = 30;
        benchmark::DoNotOptimize(scene.Update(noKeys));
        scene.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TitleFrame);

}  // namespace
