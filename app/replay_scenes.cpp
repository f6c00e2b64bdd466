#include "app/replay_scenes.h"

#include "app/version.h"

namespace app {

namespace {

constexpr int32_t kMarkX = 404;  // the top right corner, clear of the score
constexpr int32_t kMarkY = 4;
constexpr int32_t kPlayOutUpdates = 1000;  // from the touch to the title is a few dozen

bool AnyKeyDown(const scene::KeySnapshot& keys) {
    for (const uint8_t key : keys.keys) {
        if (key & vk::DownBit) return true;
    }
    return false;
}

}  // namespace

RecordedGame::RecordedGame(const scene::Services& services, ReplayShelf* shelf, RunConditions conditions)
    : outer_(services.events),
      random_(services.random),
      shelf_(shelf),
      conditions_(conditions),
      game_(Listening(services, this)) {}

RecordedGame::~RecordedGame() {
    // Closed between the touch and the title (the record already saved): what is left of the
    // game reads no keys, so it is played out here and the run kept, as if the player had
    // waited. A record's run is not lost to a window closed in its last seconds.
    if (shelf_ == nullptr || !recorder_.Started() || finished_ || game_.hitTimer == 0) return;
    outer_ = nullptr;  // the sound and the rest no longer listen
    const scene::KeySnapshot none;
    for (int32_t i = 0; i < kPlayOutUpdates && !finished_; ++i) Update(none);
}

scene::Services RecordedGame::Listening(scene::Services services, scene::EventSink* sink) {
    services.events = sink;
    return services;
}

void RecordedGame::Report(const scene::Event& event) {
    if (event.kind == scene::EventKind::GameStart) recorder_.Start(event.value);
    if (event.kind == scene::EventKind::NewRecord) newRecord_ = true;
    if (outer_ != nullptr) outer_->Report(event);
}

scene::SceneResult RecordedGame::Update(const scene::KeySnapshot& keys) {
    const scene::SceneResult result = game_.Update(keys);
    // Catch-up updates after the last one go on asking for the title: the game is over.
    if (!recorder_.Started() || finished_) return result;
    recorder_.Step(keys, game_, *random_);
    finished_ = result != scene::kStay;
    if (finished_ && shelf_ != nullptr) {
        const replay::Replay replay = recorder_.Finish(game_, *random_, KD_VERSION,
                                                       conditions_.oneButton ? replay::kOneButton : 0, conditions_.speed);
        shelf_->Keep(replay::Encode(replay), game_.score, newRecord_);
    }
    return result;
}

std::unique_ptr<WatchedReplay> WatchedReplay::Make(const std::string& bytes, gfx::Bitmap* surface,
                                                   scene::EventSink* events, Mode mode) {
    replay::Replay replay;
    std::string why;
    if (!replay::Decode(bytes, &replay, &why)) return nullptr;
    return std::unique_ptr<WatchedReplay>(new WatchedReplay(std::move(replay), surface, events, mode));
}

WatchedReplay::WatchedReplay(replay::Replay replay, gfx::Bitmap* surface, scene::EventSink* events, Mode mode)
    : replay_(std::move(replay)), mode_(mode), random_(replay_.startState), feed_(replay_.keys) {
    services_.record = &record_;
    services_.random = &random_;
    services_.surface = surface;
    services_.events = events;
    game_ = std::make_unique<game::GameScene>(services_);
    mark_.Load("REPLAY", "REPLAY_MASK");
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
        leave = Pressed(keys, vk::Escape) || (Pressed(keys, vk::Return) && !keys.IsDown(vk::Menu));
        if (Pressed(keys, vk::Tab)) fast_ = !fast_;
        if (Pressed(keys, vk::LetterP) || Pressed(keys, vk::Pause)) {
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
        font_.DrawCentred(*services_.surface, services_.surface->height - MenuFont::kCellHeight - 2,
                          std::string(fast_ ? "4x" : "1x") + "    Enter or Esc: back", TextStyle::Plain);
    }
}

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
