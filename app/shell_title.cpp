#include "app/shell_title.h"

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
    const bool escape = keys.IsDown(vk::Escape);
    const bool menuAsked = menu_ && escape && !escapeWasDown_;
    escapeWasDown_ = escape;
    if (menuAsked) return kOpenMenu;
    const bool enter = keys.IsDown(vk::Return) && !keys.IsDown(vk::Menu);
    const bool pressed = enter && !enterWasDown_;
    enterWasDown_ = enter;
    idle_ = AnyKeyDown(keys) ? 0 : idle_ + 1;
    if (shelf_ != nullptr && (pressed || (attract_ && idle_ >= kAttractUpdates))) {
        replay::Replay best;
        std::string why;
        if (replay::Decode(shelf_->BestRun(), &best, &why)) return pressed ? kWatchBestRun : kAttractMode;
        idle_ = 0;  // no record's run yet: look again in a minute
    }
    return title_.Update(keys);
}

}  // namespace app
