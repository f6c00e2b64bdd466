#include "app/application.h"

#include <algorithm>
#include <cstdio>

#include "app/paused_frame.h"
#include "gfx/dib.h"
#include "platform/common/escaped.h"
#include "platform/common/fit_frame.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/input.h"

namespace app {

namespace {

constexpr int32_t kVolumeBarFrames = 30;  // a second

void FillRect(gfx::Bitmap& b, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    for (int32_t row = y; row < y + h; ++row) {
        for (int32_t col = x; col < x + w; ++col) b.at(col, row) = colour;
    }
}

// Top right: a dark box, ten steps that light up to the volume (red and crossed out when
// muted).
void DrawVolumeBar(gfx::Bitmap& b, int32_t volume, bool muted) {
    constexpr int32_t kStep = 6;
    const int32_t width = 10 * kStep + 8;
    const int32_t x = b.width - width - 8;
    const int32_t y = 8;
    if (x < 0 || b.height < y + 18) return;
    FillRect(b, x, y, width, 18, 0x202020);
    for (int32_t i = 0; i < 10; ++i) {
        const bool lit = (i + 1) * 10 <= volume;
        const uint32_t colour = muted ? (lit ? 0x803030 : 0x403030) : (lit ? 0x60E060 : 0x405040);
        FillRect(b, x + 4 + i * kStep, y + 4 + (9 - i) / 2, kStep - 2, 10 - (9 - i) / 2, colour);
    }
    if (muted) FillRect(b, x + 2, y + 8, width - 4, 2, 0xE04040);
}

gfx::ResourceBytes IconFromExecutable(int id) {
    const platform::Bytes bytes = platform::IconResource(id);
    return {bytes.data, bytes.size};
}

}  // namespace

gfx::ResourceBytes ExecutableBitmap(const char* name) {
    const platform::Bytes bytes = platform::BitmapResource(name);
    return {bytes.data, bytes.size};
}

// The overlays go on a copy of the finished frame, in one fixed order (the scene's own: a
// ghost, a mark; then the paused dimming and lettering; then the volume bar; then the menu),
// whatever came first: the back buffer keeps what the scene drew, so no overlay is ever drawn
// over another's pixels.
void Application::ComposeOverlays() {
    overlays_.frame = overlays_.scene ? overlays_.sceneFrame : surface_;
    if (overlays_.paused) ShowPaused(overlays_.frame, &pictures_);
    if (volumeBar_.framesLeft > 0) DrawVolumeBar(overlays_.frame, volumeBar_.volume, volumeBar_.muted);
}

void Application::OnPaint() {
    if (surface_.Size() == 0) return;
    if (!OverlaysUp()) {
        platform::ShowFrame(surface_.Data(), surface_.width, surface_.height, surfaceShown_ && repeated_);
        surfaceShown_ = true;
        return;
    }
    surfaceShown_ = false;
    // A scene whose overlay goes last had the whole frame made with it, in its own frame.
    if (!overlays_.onTop) ComposeOverlays();
    platform::ShowFrame(overlays_.frame.Data(), surface_.width, surface_.height);
}

int32_t ScaleForScreen(int32_t screenWidth, int32_t screenHeight) {
    return platform::FitFrame(screenWidth / 2, screenHeight / 2, kClientWidth, kClientHeight).scale;
}

bool CreateMainWindow(int32_t scale, bool fullscreen, platform::Renderer renderer, gfx::Bitmap* icon,
                      std::function<void()> onPaint) {
    if (!platform::OpenDisplay(kWindowClass)) return false;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    platform::ScreenSize(&screenWidth, &screenHeight);
    if (scale <= 0) scale = ScaleForScreen(screenWidth, screenHeight);
    // A scale asked for that the screen cannot hold would put the window off its edges. The
    // window's frame and title bar are not known before it exists: room is left for them.
    constexpr int32_t kFrameRoomWidth = 16;
    constexpr int32_t kFrameRoomHeight = 48;
    int32_t workWidth = 0;
    int32_t workHeight = 0;
    platform::WorkAreaSize(&workWidth, &workHeight);
    const int32_t fits =
        platform::FitFrame(workWidth - kFrameRoomWidth, workHeight - kFrameRoomHeight, kClientWidth, kClientHeight).scale;
    if (scale > fits) {
        std::fprintf(stderr, "kippeldash: scale %d does not fit the screen's work area (%dx%d): %d is used\n",
                     static_cast<int>(scale), static_cast<int>(workWidth), static_cast<int>(workHeight),
                     static_cast<int>(fits));
        scale = fits;
    }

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
    params.renderer = renderer;
    params.iconId = kIconId;
    const gfx::ResourceBytes iconBytes = IconFromExecutable(kIconId);
    if (icon != nullptr && iconBytes.data != nullptr && gfx::DecodeIcon(iconBytes.data, iconBytes.size, icon)) {
        params.iconPixels = icon->pixels.data();
        params.iconSize = icon->width;
    }
    params.onPaint = std::move(onPaint);
    return platform::CreateMainWindow(params);
}

Application::~Application() {
    currentScene_.reset();  // the scenes go before the surface they draw on
    parked_.reset();
}

bool Application::Init() {
    if (!CreateMainWindow(settings_.scale, settings_.fullscreen, settings_.renderer, &icon_, [this] { OnPaint(); })) {
        return false;
    }
    // Its first content is unspecified: every scene starts its frame with a full-window picture.
    surface_ = gfx::Bitmap(kClientWidth, kClientHeight);
    // A slower game is a slower pacer: the rules per update stay the same.
    pacer_.targetFps = FramePacer{}.targetFps * settings_.speed / replay::kFullSpeed;
    currentScene_ = factory_(scene::kStay, surface_);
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
    // The sound device after the first frame is on the screen, so as not to hold it up.
    if (++frames_ == 2 && sound_ != nullptr) sound_->Open();
    if (volumeBar_.framesLeft > 0 && --volumeBar_.framesLeft == 0) platform::Invalidate();
    // Where the window lends memory of its own, the frame is drawn straight into it; not while
    // an overlay shows, whose copy the window then holds instead of the finished frame.
    gfx::Bitmap& surface = surface_;
    surface.Lend(OverlaysUp() ? nullptr : platform::FrameMemory(surface.width, surface.height));
    lastKeys_ = keys_;
    platform::ReadKeyboard(keys_.keys);
    platform::ReadPointer(&pointer_);
    ShellKeys();
    SoundKeys();
    // Catch-up updates all read the same keys; only the last result counts. A paused game
    // is neither updated nor drawn: its dimmed frame stays in the back buffer.
    scene::SceneResult result = scene::kStay;
    if (!paused_) {
        const scene::KeySnapshot seen = SeenKeys(keys_, settings_.controls, currentScene_->InPlay());
        for (int32_t i = 0; i <= pacer_.skipFrames; ++i) {
            result = currentScene_->Update(seen);
            if (result == kOpenMenu) break;  // the title stands still behind the menu
        }
        currentScene_->Draw();
    }
    repeated_ = !paused_ && currentScene_->Repeated();
    overlays_.paused = paused_ || currentScene_->Paused();
    // The scene's overlay belongs to the frame it drew (a paused game keeps its last one), so
    // it is made now, before the loop may change scenes.
    if (!paused_) {
        overlays_.scene = currentScene_->HasOverlay();
        overlays_.onTop = overlays_.scene && currentScene_->OverlayOnTop();
        if (overlays_.onTop) {
            overlays_.scene = false;
            ComposeOverlays();
            overlays_.scene = true;
            currentScene_->DrawOverlay(overlays_.frame);
        } else if (overlays_.scene) {
            overlays_.sceneFrame = surface;
            currentScene_->DrawOverlay(overlays_.sceneFrame);
        }
    }
    if (OverlaysUp()) {
        // The finished frame, kept in pixels of the surface's own before any paint shows a copy.
        surface.Lend(nullptr);
    } else if (!paused_ && !(repeated_ && surfaceShown_)) {
        // The frame the paint after the wait will show: a backend may take it meanwhile (one
        // that repeats the frame on screen needs no taking).
        platform::FrameDrawn(surface.Data(), surface.width, surface.height);
    }
    pacer_.WaitNextFrame();
    platform::Invalidate();

    if (result != scene::kStay) SwitchScene(result);
    ShowPausedTitle();
    ShowFrameRate();
}

bool Application::OverlaysUp() const {
    return overlays_.paused || volumeBar_.framesLeft > 0 || overlays_.scene;
}

void Application::SwitchScene(scene::SceneResult result) {
    surface_.drawnBy = nullptr;  // the next scene draws its whole frame
    if (result == kOpenMenu) {
        parked_ = std::move(currentScene_);
        currentScene_ = factory_(result, surface_);
        return;
    }
    currentScene_.reset();  // the old scene's pictures go before the new ones load
    if (result == kCloseMenu && parked_ != nullptr) {
        currentScene_ = std::move(parked_);
        return;
    }
    parked_.reset();
    currentScene_ = factory_(result == kCloseMenu ? scene::kGoToTitle : result, surface_);
}

void Application::ChangeSettings(const Settings& next) {
    Settings changed = next;
    if (changed.fullscreen != settings_.fullscreen) changed.fullscreen = platform::ToggleFullscreen();
    if (sound_ != nullptr) {
        sound_->SetVolume(changed.volume);
        sound_->SetMusicVolume(changed.musicVolume);
        sound_->SetMuted(changed.mute);
    }
    if (changed.speed != settings_.speed) {
        pacer_ = FramePacer{};
        pacer_.targetFps = FramePacer{}.targetFps * changed.speed / replay::kFullSpeed;
    }
    settings_ = changed;
    if (save_) save_(settings_);
}

void Application::Quit() { platform::PostQuit(); }

platform::Pointer Application::TakePointer() {
    const platform::Pointer taken = pointer_;
    pointer_.clicks = 0;
    pointer_.wheel = 0;
    return taken;
}

bool Application::Pressed(ShellAction action) const { return ShellKeyPressed(action, keys_, lastKeys_); }

// The keys the shell keeps for itself (app/shell_keys.cpp); the scenes see them too, and
// have no use for them.
void Application::ShellKeys() {
    const bool leaveFullscreen = settings_.fullscreen && Pressed(ShellAction::Escape);
    if (leaveFullscreen || Pressed(ShellAction::Fullscreen)) {
        settings_.fullscreen = platform::ToggleFullscreen();
        if (save_) save_(settings_);
    }
    const bool pausable = currentScene_->Pausable();
    // A gamepad's Start pauses a game and starts one from the title, as Space does.
    if (!pausable && keys_.IsDown(vk::GamepadStart)) keys_.Press(vk::Space);
    if (!pausable) return;
    if (Pressed(ShellAction::Pause)) {
        SetPaused(!paused_);
    } else if (!paused_ && Pressed(ShellAction::Escape)) {
        SetPaused(true);  // Esc only pauses: going on is P's, as the paused frame says
    } else if (!paused_ && settings_.pauseOnFocusLoss && !platform::WindowActive()) {
        SetPaused(true);
    }
}

// M mutes wherever a letter starts nothing (on the title every letter starts a game); the
// volume keys work anywhere. The scenes see these keys too, and have no use for them.
void Application::SoundKeys() {
    if (sound_ == nullptr) return;
    sound_->SetHushed(settings_.muteOnFocusLoss && !platform::WindowActive());
    if (Pressed(ShellAction::Mute) && (currentScene_->Pausable() || paused_)) {
        settings_.mute = !settings_.mute;
        sound_->SetMuted(settings_.mute);
        SoundChanged();
    }
    int32_t step = 0;
    if (Pressed(ShellAction::VolumeDown)) step = -10;
    if (Pressed(ShellAction::VolumeUp)) step = 10;
    if (step != 0) {
        const int32_t volume = std::max(0, std::min(100, settings_.volume + step));
        settings_.volume = volume;
        sound_->SetVolume(volume);
        SoundChanged();
    }
}

void Application::SoundChanged() {
    volumeBar_.framesLeft = kVolumeBarFrames;
    volumeBar_.volume = settings_.volume;
    volumeBar_.muted = settings_.mute;
    if (save_) save_(settings_);
    // A paused game draws nothing: the bar needs a paint of its own.
    platform::Invalidate();
}

void Application::SetPaused(bool paused) {
    paused_ = paused;
    if (events_ != nullptr) events_->Report({paused ? scene::EventKind::Pause : scene::EventKind::Resume, 0});
    if (paused_) {
        ShowPausedTitle();
        return;
    }
    // The time spent paused is no lateness to catch up on.
    pacer_.Restart();
    ShowPausedTitle();
}

void Application::ShowPausedTitle() {
    const bool paused = paused_ || currentScene_->Paused();
    if (paused == titlePaused_) return;
    titlePaused_ = paused;
    platform::SetTitle(paused ? kPausedTitle : kWindowTitle);
}

void Application::ShowFrameRate() {
    if (ShellKeyDown(ShellAction::FrameRateOn, keys_)) showFps_ = true;
    if (ShellKeyDown(ShellAction::FrameRateOff, keys_)) {
        showFps_ = false;  // the last frame-rate title stays
        return;
    }
    if (!showFps_) return;
    char title[80];
    std::snprintf(title, sizeof title, "Kippel Dash!! FPS : %d SkipFrame : %d%s", static_cast<int>(pacer_.fps),
                  static_cast<int>(pacer_.skipFrames), titlePaused_ ? " - Paused" : "");
    platform::SetTitle(title);
}

int Run(SceneFactory factory, Settings settings, Application::SettingsSaver save, scene::EventSink* events,
        SoundOut* sound, MenuHost** menuHost) {
    int status = 0;
    {
        Application application(std::move(factory), settings, std::move(save), events, sound);
        if (menuHost != nullptr) *menuHost = &application;
        const bool ready = application.Init();
        if (ready) application.RunMainLoop();
        if (menuHost != nullptr) *menuHost = nullptr;
        if (!ready) {
            std::fprintf(stderr, "kippeldash: %s\n", platform::Escaped(platform::LastError()).c_str());
            status = -1;
        }
    }  // the scene and the surface go before the display
    // The display is let go here, not by an exit handler that may find it already gone.
    if (sound != nullptr) sound->Close();
    return platform::Shutdown(status);
}

}  // namespace app
