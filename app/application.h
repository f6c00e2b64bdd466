#pragma once

#include <functional>
#include <memory>

#include "app/frame_pacer.h"
#include "scene/scene.h"

// The shell: the main window, the loop that alternates message handling and frames, and
// the scene switch.
namespace app {

constexpr int32_t kClientWidth = 480;
constexpr int32_t kClientHeight = 360;
constexpr int kIconId = 103;
constexpr const char* kWindowTitle = "Kippel Dash!!";
constexpr const char* kWindowClass = "kippeldash";

// Builds the scene for a SceneResult: kGoToGame gives a game, anything else the title
// (kStay is asked for the first scene at start-up).
using SceneFactory = std::function<std::unique_ptr<scene::Scene>(scene::SceneResult result)>;

// Pictures from the executable's own resources (every program does this first; tests that
// want the real pictures too).
void UseExecutableResources();

// Opens the centred main window with the game's fixed values.
bool CreateMainWindow();

// One run of the program, from the window to the last frame.
class Application {
public:
    explicit Application(SceneFactory factory) : factory_(std::move(factory)) {}
    ~Application();

    // The window, the back buffer and the first scene. False when the window cannot be made.
    bool Init();
    // Runs until the quit message.
    void RunMainLoop();

private:
    void Frame();
    void ShowFrameRate();

    SceneFactory factory_;
    std::unique_ptr<scene::Scene> currentScene_;
    scene::KeySnapshot keys_;
    FramePacer pacer_;
    bool showFps_ = false;
};

// The whole program: 0 after the window is closed, -1 when it cannot be created; the
// platform has the last word on the way out (platform::Shutdown).
int Run(SceneFactory factory);

}  // namespace app
