#pragma once

#include <memory>

#include "app/frame_pacer.h"
#include "app/scene.h"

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
using SceneFactory = std::unique_ptr<Scene> (*)(SceneResult result);

extern std::unique_ptr<Scene> currentScene;
extern bool showFps;
extern FramePacer pacer;

bool CreateMainWindow();
// The window, the back buffer and the first scene. False when the window cannot be made.
bool InitApplication(SceneFactory factory);
// Runs until the quit message.
void RunMainLoop();
int ShutdownApplication();

// The whole program: 0 after the window is closed, -1 when it cannot be created.
int Run(SceneFactory factory);

// Shows the back buffer; called by the window's paint.
void PresentBackBuffer();

// Back to the state at program start (tests run several programs in one process).
void ResetForTests();

}  // namespace app
