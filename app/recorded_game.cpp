#include "app/recorded_game.h"

#include "app/version.h"

namespace app {

namespace {

constexpr int32_t kPlayOutUpdates = 1000;  // from the touch to the title is a few dozen

}  // namespace

RecordedGame::RecordedGame(const scene::Services& services, ReplayShelf* shelf, RunConditions conditions)
    : outer_(services.events),
      shelf_(shelf),
      conditions_(conditions),
      game_(Listening(services, this)) {}

RecordedGame::~RecordedGame() {
    // Closed between the touch and the title (the record already saved): what is left of the
    // game reads no keys, so it is played out here and the run kept, as if the player had
    // waited. A record's run is not lost to a window closed in its last seconds.
    if (shelf_ == nullptr || !recorder_.Started() || finished_ || game_.state.hitTimer == 0) return;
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
    recorder_.Step(game::KeysOf(keys), game_.state);
    finished_ = result != scene::kStay;
    if (finished_ && shelf_ != nullptr) {
        const uint32_t flags = (conditions_.oneButton ? replay::kOneButton : 0) | (conditions_.daily ? replay::kDaily : 0);
        const replay::Replay replay = recorder_.Finish(game_.state, KD_VERSION, flags, conditions_.speed, conditions_.day);
        if (conditions_.daily) {
            shelf_->KeepDaily(replay::Encode(replay), game_.state.score, conditions_.day);
        } else {
            shelf_->Keep(replay::Encode(replay), game_.state.score, newRecord_);
        }
    }
    return result;
}

}  // namespace app
