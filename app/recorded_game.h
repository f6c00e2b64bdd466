#pragma once

#include <cstdint>

#include "app/replay_shelf.h"
#include "game/game_scene.h"
#include "replay/format.h"
#include "replay/recorder.h"
#include "scene/scene.h"
#include "scene/services.h"

namespace app {

// How a game is played, as far as the rules cannot tell: kept in its replay.
struct RunConditions {
    uint16_t speed = replay::kFullSpeed;  // percent
    bool oneButton = false;
    bool daily = false;  // the day's course (replay/daily.h), kept as its day's best, never the record
    uint32_t day = 0;    // its UTC day
};

// A game whose keys are written down as it is played; the finished game goes to the shelf.
class RecordedGame : public scene::Scene, private scene::EventSink {
public:
    // shelf may be null (nothing kept); the services and the shelf must outlive the scene.
    RecordedGame(const scene::Services& services, ReplayShelf* shelf, RunConditions conditions = {});
    ~RecordedGame() override;
    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override { game_.Draw(); }
    bool Pausable() const override { return game_.Pausable(); }
    bool InPlay() const override { return game_.InPlay(); }
    const game::GameScene& Game() const { return game_; }

private:
    void Report(const scene::Event& event) override;
    static scene::Services Listening(scene::Services services, scene::EventSink* sink);

    scene::EventSink* outer_;
    ReplayShelf* shelf_;
    RunConditions conditions_;
    replay::Recorder recorder_;
    bool newRecord_ = false;
    bool finished_ = false;
    game::GameScene game_;
};

}  // namespace app
