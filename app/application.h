#pragma once

#include <functional>
#include <memory>

#include "app/frame_pacer.h"
#include "app/menu/menu_host.h"
#include "app/settings.h"
#include "app/shell_keys.h"
#include "app/sound_out.h"
#include "gfx/bitmap.h"
#include "gfx/pictures.h"
#include "scene/scene.h"
#include "scene/services.h"

// The shell: the main window, the loop that alternates message handling and frames, and
// the scene switch.
namespace app {

constexpr int32_t kClientWidth = 480;
constexpr int32_t kClientHeight = 360;
constexpr int kIconId = 103;
constexpr const char* kWindowTitle = "Kippel Dash!!";
constexpr const char* kPausedTitle = "Kippel Dash!! - Paused";
constexpr const char* kWindowClass = "kippeldash";

// Builds the scene for a SceneResult: kGoToGame gives a game, anything else the title
// (kStay is asked for the first scene at start-up). The scene draws into surface, the
// application's back buffer, which outlives it.
using SceneFactory =
    std::function<std::unique_ptr<scene::Scene>(scene::SceneResult result, gfx::Bitmap& surface)>;

// The pictures of the executable's own resources, by name (gfx::Pictures' lookup).
gfx::ResourceBytes ExecutableBitmap(const char* name);

// The largest whole scale at which the frame takes at most half the screen's width and
// half its height; at least 1.
int32_t ScaleForScreen(int32_t screenWidth, int32_t screenHeight);

// Opens the centred main window with the game's fixed values, at the given scale (0: the
// screen's, ScaleForScreen; lowered, with a line on stderr, to the largest the screen's work
// area holds with room for the window's frame), on the whole screen if asked. The icon,
// when given, is decoded into it and must outlive the window (some backends read it later);
// onPaint is called on every paint.
bool CreateMainWindow(int32_t scale = 0, bool fullscreen = false,
                      platform::Renderer renderer = platform::Renderer::Auto, gfx::Bitmap* icon = nullptr,
                      std::function<void()> onPaint = {});

// One run of the program, from the window to the last frame. The settings say how the
// window starts; save, when given, keeps the player's later choices.
class Application : public MenuHost {
public:
    using SettingsSaver = std::function<void(const Settings&)>;
    // sound, when given, is opened after the first frame and follows the sound keys.
    explicit Application(SceneFactory factory, Settings settings = {}, SettingsSaver save = {},
                         scene::EventSink* events = nullptr, SoundOut* sound = nullptr)
        : factory_(std::move(factory)), settings_(settings), save_(std::move(save)), events_(events),
          sound_(sound), pictures_(ExecutableBitmap) {}
    ~Application() override;

    // The window, the back buffer and the first scene. False when the window cannot be made.
    bool Init();
    // Runs until the quit message.
    void RunMainLoop();

    bool Paused() const { return paused_; }

    // The menu's door into the window (app/menu/menu_host.h).
    const Settings& CurrentSettings() const override { return settings_; }
    void ChangeSettings(const Settings& next) override;
    void Quit() override;
    platform::Pointer TakePointer() override;

private:
    void Frame();
    void SwitchScene(scene::SceneResult result);
    bool OverlaysUp() const;
    void ComposeOverlays();  // the shell's overlays over the finished frame, into overlays_.frame
    void ShellKeys();
    bool Pressed(ShellAction action) const;  // down now, not at the last read
    void SetPaused(bool paused);
    void SoundKeys();
    void SoundChanged();
    void ShowPausedTitle();
    void ShowFrameRate();
    void OnPaint();

    SceneFactory factory_;
    Settings settings_;
    SettingsSaver save_;
    scene::EventSink* events_;  // told of pauses; may be null
    SoundOut* sound_;           // may be null: no sound at all
    int64_t frames_ = 0;
    std::unique_ptr<scene::Scene> currentScene_;
    std::unique_ptr<scene::Scene> parked_;  // the title, kept as it was while the menu shows
    scene::KeySnapshot keys_;
    scene::KeySnapshot lastKeys_;
    platform::Pointer pointer_;  // read with the keys, for the menu
    FramePacer pacer_;
    bool showFps_ = false;
    bool paused_ = false;
    bool titlePaused_ = false;  // what the title bar says: the shell's pause or the scene's own
    gfx::Bitmap surface_;       // the back buffer, made with the window, for the whole run
    bool surfaceShown_ = false;  // the last paint showed the back buffer itself, no overlay on it
    bool repeated_ = false;      // since then the scene drew nothing new into it
    gfx::Bitmap icon_;          // kept for the window's lifetime: some backends read it later
    gfx::Pictures pictures_;    // the shell's own (the paused frame's lettering)
    // The volume bar the shell lays over the finished frame for a moment after a change.
    struct VolumeBar {
        int32_t framesLeft = 0;
        int32_t volume = 0;
        bool muted = false;
    } volumeBar_;
    // What the shell lays over the finished frame, on a copy of it (OnPaint).
    struct Overlays {
        bool paused = false;  // the shell's pause or the scene's own
        bool scene = false;   // the scene's own overlay, drawn on `sceneFrame` as the frame was
        bool onTop = false;   // the scene's overlay goes last: `frame` is made whole with the frame
        gfx::Bitmap sceneFrame;
        gfx::Bitmap frame;
    } overlays_;
};

// The whole program: 0 after the window is closed, -1 when it cannot be created; the
// platform has the last word on the way out (platform::Shutdown). menuHost, when given, is
// pointed at the application for the run's length (the menu's ShellScenes::host).
int Run(SceneFactory factory, Settings settings = {}, Application::SettingsSaver save = {},
        scene::EventSink* events = nullptr, SoundOut* sound = nullptr, MenuHost** menuHost = nullptr);

}  // namespace app
