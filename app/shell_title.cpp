#include "app/shell_title.h"

#include "app/shell_keys.h"

#include "replay/format.h"

namespace app {

namespace {

bool AnyKeyDown(const scene::KeySnapshot& keys) {
    for (const uint8_t key : keys.keys) {
        if (key & vk::DownBit) return true;
    }
    return false;
}

}  // namespace

scene::SceneResult ShellTitle::Update(const scene::KeySnapshot& keys) {
    // Esc is what a lost player presses: the menu, with the title kept as it is behind it.
    const bool escape = ShellKeyDown(ShellAction::Escape, keys);
    const bool menuAsked = menu_ && escape && !escapeWasDown_;
    escapeWasDown_ = escape;
    if (menuAsked) return kOpenMenu;
    const bool enter = ShellKeyDown(ShellAction::Watch, keys);
    const bool pressed = enter && !enterWasDown_;
    enterWasDown_ = enter;
    idle_ = AnyKeyDown(keys) ? 0 : idle_ + 1;
    if (shelf_ != nullptr && (pressed || (*attract_ && idle_ >= kAttractUpdates))) {
        replay::Replay best;
        std::string why;
        if (replay::Decode(shelf_->BestRun(), &best, &why)) return pressed ? kWatchBestRun : kAttractMode;
        idle_ = 0;  // no record's run yet: look again in a minute
    }
    return title_.Update(keys);
}

}  // namespace app
