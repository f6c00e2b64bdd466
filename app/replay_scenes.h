#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/menu/menu_font.h"
#include "app/menu/menu_host.h"
#include "app/replay_shelf.h"
#include "game/game_scene.h"
#include "gfx/sprite.h"
#include "replay/format.h"
#include "replay/game_state.h"
#include "replay/recorder.h"
#include "scene/scene.h"
#include "scene/services.h"
#include "title/title_scene.h"

// The scenes of the shell around the game's own: a game kept as a replay, a replay watched,
// and the title that offers the record's run.
namespace app {

constexpr scene::SceneResult kWatchBestRun = 3;  // Enter on the title
constexpr scene::SceneResult kAttractMode = 4;   // the title left alone for a minute
constexpr int32_t kAttractUpdates = 60 * 30;

// How a game is played, as far as the rules cannot tell: kept in its replay.
struct RunConditions {
    uint16_t speed = replay::kFullSpeed;  // percent
    bool oneButton = false;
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
    uint32_t* random_;
    ReplayShelf* shelf_;
    RunConditions conditions_;
    replay::Recorder recorder_;
    bool newRecord_ = false;
    bool finished_ = false;
    game::GameScene game_;
};

// A replay played on the game's own scene: its keys drive it, the player's only steer the
// watching. Watch: Esc or Enter ends it, Tab switches 1x and 4x, P or Pause pauses and goes
// on (here, not in the shell, whose Esc would pause). Attract: any key ends it. It keeps no
// record and writes nothing.
class WatchedReplay : public scene::Scene {
public:
    enum class Mode { Watch, Attract };
    static constexpr int32_t kFastUpdates = 4;

    // Null when the bytes are no readable replay. events may be null.
    static std::unique_ptr<WatchedReplay> Make(const std::string& bytes, gfx::Bitmap* surface,
                                               scene::EventSink* events, Mode mode = Mode::Watch);
    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override;
    const game::GameScene& Game() const { return *game_; }
    bool Paused() const override { return paused_; }

private:
    struct NoRecord : scene::RecordStore {
        uint32_t Best() const override { return UINT32_MAX; }
        void Load() override {}
        void Save(uint32_t) override {}
    };
    WatchedReplay(replay::Replay replay, gfx::Bitmap* surface, scene::EventSink* events, Mode mode);
    bool Pressed(const scene::KeySnapshot& keys, int key) const;

    replay::Replay replay_;
    Mode mode_;
    NoRecord record_;
    uint32_t random_;
    scene::Services services_;
    std::unique_ptr<game::GameScene> game_;
    replay::KeyFeed feed_;
    gfx::Sprite mark_;
    MenuFont font_;  // the pace and the way back, while watching
    scene::KeySnapshot lastKeys_;
    uint32_t played_ = 0;
    bool fast_ = false;
    bool paused_ = false;
};

// The title with Enter for the record's run, Esc for the menu (when there is one) and, left
// alone, the attract mode.
class ShellTitle : public scene::Scene {
public:
    ShellTitle(const scene::Services& services, const ReplayShelf* shelf, bool attract, bool menu = false)
        : title_(services), shelf_(shelf), attract_(attract), menu_(menu) {}
    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    void Draw() override { title_.Draw(); }
    const title::TitleScene& Title() const { return title_; }

private:
    title::TitleScene title_;
    const ReplayShelf* shelf_;
    bool attract_;
    bool menu_;
    bool enterWasDown_ = true;  // a key held as the title opens is no press
    bool escapeWasDown_ = true;
    int32_t idle_ = 0;
};

}  // namespace app
