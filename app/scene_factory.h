#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/menu/board_fetch.h"
#include "app/application.h"
#include "app/menu/menu_host.h"
#include "app/recorded_game.h"
#include "app/settings.h"
#include "app/replay_shelf.h"
#include "gfx/pictures.h"
#include "gfx/resources.h"
#include "record/high_score.h"
#include "scene/scene.h"
#include "scene/services.h"

namespace app {

// The record in hiscore.cfg of one directory, for the scenes.
class RecordFile : public scene::RecordStore {
public:
    explicit RecordFile(std::string directory = "") : file(std::move(directory)) {}
    uint32_t Best() const override { return file.Best(); }
    void Load() override { file.Load(); }
    void Save(uint32_t score) override { file.Save(score); }
    store::RecordFile file;
};

// Hands each event to every listener, in the order they were added.
class EventHub : public scene::EventSink {
public:
    using Listener = std::function<void(const scene::Event&)>;
    void Report(const scene::Event& event) override;
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

private:
    std::vector<Listener> listeners_;
};

// The services of one run, owned by the shell that runs it (the game's main, the runner)
// and handed to every scene: every game of a run shares the generator, and the title shows
// the record the last game stored. Two runs' services share nothing.
struct RunServices {
    explicit RunServices(std::string recordDirectory = "", gfx::BitmapLookup bitmaps = ExecutableBitmap);
    RecordFile record;
    uint32_t random = 0;  // set from the game's first state
    EventHub events;
    gfx::Pictures pictures;
    // With the back buffer the application made (app::SceneFactory hands it over).
    scene::Services Get(gfx::Bitmap& surface);
};

// The one place that knows the scenes: a game for kGoToGame, the title for anything else
// (at start-up and after every game). A game that keeps no record (one played below full
// speed) is handed a record no score beats; the title still shows the real one.
std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result, const scene::Services& services,
                                        bool keepsRecord = true);

// The window's scenes around those: each game kept on the shelf, the title that plays the
// record's run on Enter (and, left alone, as the attract mode), a replay asked for at start,
// the menu Esc opens on the title and the run it chose.
struct ShellScenes {
    ReplayShelf* shelf = nullptr;  // null: nothing kept, nothing to watch
    bool attract = true;
    bool keepsRecord = true;  // as for MakeScene
    RunConditions conditions;
    std::string firstReplay;  // the bytes of a replay to watch before the title
    MenuHost* host = nullptr;  // the window the menu acts on (app::Run sets it); null: none
    std::string chosenRun;     // the bytes of the run the menu chose to watch (kWatchChosen)
    HttpGetter httpGet;        // the menu's board requests; empty: no network
    bool boardWaits = false;   // each answered before the next frame (the runner)
    HttpLater httpLater;       // the page's requests, answered later, in place of httpGet
    uint32_t today = 0;        // the UTC day a daily run asked for now plays (replay/daily.h)
    std::string ghost;         // the bytes of a run flown beside every game (--ghost); empty: none
    GhostChoice dailyGhost = GhostChoice::Mine;  // beside a daily run (settings.cfg ghost=)
    std::string boardGhost;    // the day's best on the board, as the menu fetched it; empty: none
};
// What a game's replay says of how it was played, from the settings.
RunConditions ConditionsOf(const Settings& settings);
std::unique_ptr<scene::Scene> MakeShellScene(scene::SceneResult result, const scene::Services& services,
                                             ShellScenes& shell);

}  // namespace app
