#include "app/application.h"

#include <algorithm>
#include <cstdio>

#include "gfx/back_buffer.h"
#include "gfx/dib.h"
#include "gfx/resources.h"
#include "platform/platform.h"

namespace app {

namespace {

gfx::Bitmap icon;  // kept for the window's lifetime: some backends read it later

void OnPaint() {
    if (!gfx::SurfaceReady()) return;
    const gfx::Bitmap& surface = gfx::Surface();
    platform::ShowFrame(surface.pixels.data(), surface.width, surface.height);
}

gfx::ResourceBytes BitmapFromExecutable(const char* name) {
    const platform::Bytes bytes = platform::BitmapResource(name);
    return {bytes.data, bytes.size};
}

gfx::ResourceBytes IconFromExecutable(int id) {
    const platform::Bytes bytes = platform::IconResource(id);
    return {bytes.data, bytes.size};
}

}  // namespace

void UseExecutableResources() { gfx::SetResourceSource(BitmapFromExecutable); }

int32_t ScaleForScreen(int32_t screenWidth, int32_t screenHeight) {
    return std::max<int32_t>(1, std::min(screenWidth / (2 * kClientWidth), screenHeight / (2 * kClientHeight)));
}

bool CreateMainWindow(int32_t scale, bool fullscreen) {
    if (!platform::OpenDisplay(kWindowClass)) return false;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    platform::ScreenSize(&screenWidth, &screenHeight);
    if (scale <= 0) scale = ScaleForScreen(screenWidth, screenHeight);

    platform::WindowParams params;
    params.className = kWindowClass;
    params.title = kWindowTitle;
    // Centred on the primary screen; on a smaller screen the corner goes negative.
    params.left = (screenWidth - kClientWidth * scale) / 2;
    params.top = (screenHeight - kClientHeight * scale) / 2;
    params.width = kClientWidth;
    params.height = kClientHeight;
    params.scale = scale;
    params.fullscreen = fullscreen;
    params.iconId = kIconId;
    const gfx::ResourceBytes iconBytes = IconFromExecutable(kIconId);
    if (iconBytes.data != nullptr && gfx::DecodeIcon(iconBytes.data, iconBytes.size, &icon)) {
        params.iconPixels = icon.pixels.data();
        params.iconSize = icon.width;
    }
    params.onPaint = OnPaint;
    return platform::CreateMainWindow(params);
}

Application::~Application() {
    currentScene_.reset();  // the scene's pictures go before the surface they draw on
    gfx::ReleaseSurface();
}

bool Application::Init() {
    UseExecutableResources();
    if (!CreateMainWindow(settings_.scale, settings_.fullscreen)) return false;
    gfx::InitSurface(kClientWidth, kClientHeight);
    currentScene_ = factory_(scene::kStay);
    return true;
}

void Application::RunMainLoop() {
    for (;;) {
        // Every pending message first (the paint last); a frame only on an empty queue.
        const platform::Message message = platform::TakeMessage();
        if (message == platform::Message::Quit) return;
        if (message == platform::Message::Empty) Frame();
    }
}

void Application::Frame() {
    lastKeys_ = keys_;
    platform::ReadKeyboard(keys_.keys);
    ShellKeys();
    // Catch-up updates all read the same keys; only the last result counts. A paused game
    // is neither updated nor drawn: its dimmed frame stays in the back buffer.
    scene::SceneResult result = scene::kStay;
    if (!paused_) {
        for (int32_t i = 0; i <= pacer_.skipFrames; ++i) result = currentScene_->Update(keys_);
        currentScene_->Draw();
    }
    pacer_.WaitNextFrame();
    platform::Invalidate();

    if (result != scene::kStay) {
        currentScene_.reset();  // the old scene's pictures go before the new ones load
        currentScene_ = factory_(result);
    }
    ShowFrameRate();
}

bool Application::Pressed(int virtualKey) const {
    return keys_.IsDown(virtualKey) && !lastKeys_.IsDown(virtualKey);
}

// The keys the shell keeps for itself; the scenes see them too, and have no use for them.
void Application::ShellKeys() {
    if (Pressed(vk::F11) || (keys_.IsDown(vk::Menu) && Pressed(vk::Return))) {
        settings_.fullscreen = platform::ToggleFullscreen();
        if (save_) save_(settings_);
    }
    const bool pausable = currentScene_->Pausable();
    // A gamepad's Start pauses a game and starts one from the title, as Space does.
    if (!pausable && keys_.IsDown(vk::GamepadStart)) keys_.Press(vk::Space);
    if (!pausable) return;
    if (Pressed(vk::LetterP) || Pressed(vk::Pause) || Pressed(vk::GamepadStart)) {
        SetPaused(!paused_);
    } else if (!paused_ && settings_.pauseOnFocusLoss && !platform::WindowActive()) {
        SetPaused(true);
    }
}

void Application::SetPaused(bool paused) {
    paused_ = paused;
    if (events_ != nullptr) events_->Report({paused ? scene::EventKind::Pause : scene::EventKind::Resume, 0});
    if (paused_) {
        gfx::DarkenSurface();
        platform::SetTitle(kPausedTitle);
        return;
    }
    // The time spent paused is no lateness to catch up on.
    pacer_.Restart();
    platform::SetTitle(kWindowTitle);
}

void Application::ShowFrameRate() {
    if (keys_.IsDown(vk::F1)) showFps_ = true;
    if (keys_.IsDown(vk::F2)) {
        showFps_ = false;  // the last frame-rate title stays
        return;
    }
    if (!showFps_) return;
    char title[80];
    std::snprintf(title, sizeof title, "Kippel Dash!! FPS : %d SkipFrame : %d", static_cast<int>(pacer_.fps),
                  static_cast<int>(pacer_.skipFrames));
    platform::SetTitle(title);
}

int Run(SceneFactory factory, Settings settings, Application::SettingsSaver save, scene::EventSink* events) {
    int status = 0;
    {
        Application application(std::move(factory), settings, std::move(save), events);
        if (application.Init()) {
            application.RunMainLoop();
        } else {
            std::fprintf(stderr, "kippeldash: %s\n", platform::LastError());
            status = -1;
        }
    }  // the scene and the surface go before the display
    // The display is let go here, not by an exit handler that may find it already gone.
    return platform::Shutdown(status);
}

}  // namespace app
