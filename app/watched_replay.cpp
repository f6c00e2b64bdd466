#include "app/watched_replay.h"

#include "app/shell_keys.h"

namespace app {

namespace {

constexpr int32_t kMarkX = 404;  // the top right corner, clear of the score
constexpr int32_t kMarkY = 4;

}  // namespace

std::unique_ptr<WatchedReplay> WatchedReplay::Make(const std::string& bytes, const scene::Services& base,
                                                   Mode mode) {
    replay::Replay replay;
    std::string why;
    if (!replay::Decode(bytes, &replay, &why)) return nullptr;
    return std::unique_ptr<WatchedReplay>(new WatchedReplay(std::move(replay), base, mode));
}

WatchedReplay::WatchedReplay(replay::Replay replay, const scene::Services& base, Mode mode)
    : replay_(std::move(replay)), mode_(mode), random_(replay_.startState), feed_(replay_.keys) {
    if (base.pictures != nullptr) {
        // Pictures of its own, gone with the font once both lines are lettered.
        gfx::Pictures once(base.pictures->Lookup());
        const MenuFont font(&once);
        hint_[0] = font.Letter("1x    Enter or Esc: back", TextStyle::Plain);
        hint_[1] = font.Letter("4x    Enter or Esc: back", TextStyle::Plain);
    }
    services_ = base;
    services_.record = &record_;
    services_.random = &random_;
    game_ = std::make_unique<game::GameScene>(services_);
    mark_.Load(base.pictures, "REPLAY", "REPLAY_MASK");
    mark_.x = kMarkX;
    mark_.y = kMarkY;
    // Keys held as watching starts (the Enter that asked for it) are no presses.
    for (uint8_t& key : lastKeys_.keys) key = vk::DownBit;
}

bool WatchedReplay::Pressed(const scene::KeySnapshot& keys, int key) const {
    return keys.IsDown(key) && !lastKeys_.IsDown(key);
}

scene::SceneResult WatchedReplay::Update(const scene::KeySnapshot& keys) {
    bool leave = false;
    if (mode_ == Mode::Attract) {
        for (int key = 0; key < 256; ++key) leave = leave || Pressed(keys, key);
    } else {
        leave = ShellKeyPressed(ShellAction::Escape, keys, lastKeys_) || ShellKeyPressed(ShellAction::Watch, keys, lastKeys_);
        if (ShellKeyPressed(ShellAction::WatchSpeed, keys, lastKeys_)) fast_ = !fast_;
        if (ShellKeyPressed(ShellAction::Pause, keys, lastKeys_)) {
            paused_ = !paused_;  // the shell dims the frame and letters it, as for a game
            // Heard as a game's pause is: the blip, and the tune held.
            if (services_.events != nullptr) {
                services_.events->Report({paused_ ? scene::EventKind::Pause : scene::EventKind::Resume, 0});
            }
        }
    }
    lastKeys_ = keys;
    if (leave) return scene::kGoToTitle;
    if (paused_) return scene::kStay;
    for (int32_t i = 0; i < (fast_ ? kFastUpdates : 1); ++i) {
        if (played_ == replay_.updates) return scene::kGoToTitle;
        ++played_;
        if (game_->Update(replay::SnapshotOf(feed_.Next())) != scene::kStay) {
            played_ = replay_.updates;
            return scene::kGoToTitle;
        }
    }
    return scene::kStay;
}

void WatchedReplay::Draw() {
    // Paused, the back buffer keeps the last frame: drawing it again would move the banner on.
    if (paused_) return;
    game_->Draw();
    if (services_.surface == nullptr) return;
    mark_.Draw(*services_.surface);
    if (mode_ == Mode::Watch) {
        hint_[fast_ ? 1 : 0].DrawCentred(*services_.surface, services_.surface->height - MenuFont::kCellHeight - 2);
    }
}

}  // namespace app
