#pragma once

#include "app/settings.h"
#include "platform/input.h"
#include "scene/scene.h"

// What the menu asks of the shell around it: the window's settings as they are now, a change
// of them acted on and saved, and the way out. The menu is a shell scene beside the rules'
// scenes; these are the only doors it has into the window.
namespace app {

// Asked of the loop by the title and the menu (besides kGoToGame and kGoToTitle).
constexpr scene::SceneResult kOpenMenu = 5;   // the scene is kept aside while the menu shows
constexpr scene::SceneResult kCloseMenu = 6;  // the scene kept aside comes back as it was
constexpr scene::SceneResult kWatchChosen = 7;  // the run the menu chose (ShellScenes::chosenRun)
constexpr scene::SceneResult kDailyRun = 8;     // one game on today's course (ShellScenes::today)
constexpr scene::SceneResult kRaceBest = 9;     // the record run's course with its ghost

class MenuHost {
public:
    virtual ~MenuHost() = default;
    virtual const Settings& CurrentSettings() const = 0;
    // Acts on what changed (sound, pace, fullscreen, keys) and saves the settings; the
    // window's scale takes effect at the next start.
    virtual void ChangeSettings(const Settings& next) = 0;
    virtual void Quit() = 0;
    // The mouse (or a finger on the page) as this frame read it; its clicks and wheel steps
    // are handed out once.
    virtual platform::Pointer TakePointer() = 0;
};

}  // namespace app
