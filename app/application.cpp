#include "app/application.h"

#include <cstdio>

#include "gfx/back_buffer.h"
#include "gfx/dib.h"
#include "gfx/resources.h"
#include "platform/platform.h"

namespace app {

std::unique_ptr<Scene> currentScene;
bool showFps = false;
FramePacer pacer;

namespace {
SceneFactory sceneFactory = nullptr;
gfx::Bitmap icon;  // kept for the window's lifetime: some backends read it later

void OnPaint() { PresentBackBuffer(); }
}  // namespace

void PresentBackBuffer() {
    if (!gfx::SurfaceReady()) return;
    const gfx::Bitmap& surface = gfx::Surface();
    platform::ShowFrame(surface.pixels.data(), surface.width, surface.height);
}

bool CreateMainWindow() {
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    platform::ScreenSize(&screenWidth, &screenHeight);

    platform::WindowParams params;
    params.className = kWindowClass;
    params.title = kWindowTitle;
    // Centred on the primary screen; on a smaller screen the corner goes negative.
    params.left = (screenWidth - kClientWidth) / 2;
    params.top = (screenHeight - kClientHeight) / 2;
    params.width = kClientWidth;
    params.height = kClientHeight;
    params.iconId = kIconId;
    const gfx::ResourceBytes iconBytes = gfx::FindIconResource(kIconId);
    if (iconBytes.data != nullptr && gfx::DecodeIcon(iconBytes.data, iconBytes.size, &icon)) {
        params.iconPixels = icon.pixels.data();
        params.iconSize = icon.width;
    }
    params.onPaint = OnPaint;
    return platform::CreateMainWindow(params);
}

bool InitApplication(SceneFactory factory) {
    if (!CreateMainWindow()) return false;
    gfx::InitSurface(kClientWidth, kClientHeight);
    sceneFactory = factory;
    currentScene = sceneFactory(kStay);
    return true;
}

void RunMainLoop() {
    for (;;) {
        // Every pending message first (the paint last); a frame only on an empty queue.
        const platform::Message message = platform::TakeMessage();
        if (message == platform::Message::Quit) break;
        if (message == platform::Message::Handled) continue;

        platform::ReadKeyboard(keyboard::snapshot);
        // Catch-up updates all read the same keys; only the last result counts.
        SceneResult result = kStay;
        for (int32_t i = 0; i <= pacer.skipFrames; ++i) result = currentScene->Update();
        currentScene->Draw();
        pacer.WaitNextFrame();
        platform::Invalidate();

        if (result != kStay) {
            currentScene.reset();  // the old scene's pictures go before the new ones load
            currentScene = sceneFactory(result);
        }

        if (keyboard::IsDown(vk::F1)) showFps = true;
        if (keyboard::IsDown(vk::F2)) {
            showFps = false;  // the last frame-rate title stays
            continue;
        }
        if (showFps) {
            char title[80];
            std::snprintf(title, sizeof title, "Kippel Dash!! FPS : %d SkipFrame : %d",
                          static_cast<int>(pacer.fps), static_cast<int>(pacer.skipFrames));
            platform::SetTitle(title);
        }
    }
}

int ShutdownApplication() {
    currentScene.reset();
    return 1;
}

int Run(SceneFactory factory) {
    if (!InitApplication(factory)) {
        std::fprintf(stderr, "kippeldash: %s\n", platform::LastError());
        return -1;
    }
    RunMainLoop();
    ShutdownApplication();
    return 0;
}

void ResetForTests() {
    currentScene.reset();
    showFps = false;
    pacer = FramePacer{};
    sceneFactory = nullptr;
    keyboard::Clear();
}

}  // namespace app
