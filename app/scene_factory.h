#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "scene/scene.h"
#include "scene/services.h"

namespace app {

// The record in hiscore.cfg, through store/ (the one record of the process).
class RecordFile : public scene::RecordStore {
public:
    uint32_t Best() const override;
    void Load() override;
    void Save(uint32_t score) override;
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

// One of each service for the whole process: every game of a run shares the generator, and
// the title shows the record the last game stored.
struct ProcessServices {
    RecordFile record;
    uint32_t random = 0;  // set from the game's first state
    EventHub events;
    ProcessServices();
    scene::Services Get();
};
ProcessServices& TheServices();

// The one place that knows the scenes: a game for kGoToGame, the title for anything else
// (at start-up and after every game). A game that keeps no record (one played below full
// speed) is handed a record no score beats; the title still shows the real one.
std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result, const scene::Services& services,
                                        bool keepsRecord = true);
// The same with this process's services.
std::unique_ptr<scene::Scene> MakeScene(scene::SceneResult result, bool keepsRecord = true);

}  // namespace app
