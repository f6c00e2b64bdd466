#pragma once

#include <cstdint>

namespace gfx {
struct Bitmap;
class Pictures;
}

// What the shell hands every scene it makes: the scenes reach nothing process-wide themselves.
namespace scene {

// Facts of an update, for listeners such as sound and replays. Nothing a scene computes ever
// depends on who listens.
enum class EventKind : int32_t {
    GameStart,  // the first update of a game; value: the generator's state before it
    NearMiss,   // a close pass scored in this update; value: its points
    LevelUp,    // value: the new level
    Touch,      // the hero touched a tree; value: the score
    Ouch,       // the ouch picture starts to slide in
    NewRecord,  // the score was stored as the record; value: the score
    GameEnd,    // the game is over and the title comes next; value: the score
    Pause,      // reported by the shell, not by a scene
    Resume,
    TreePassed,  // a tree has gone past the hero: the near misses of its pass are over
};

struct Event {
    EventKind kind = EventKind::GameStart;
    uint32_t value = 0;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void Report(const Event& event) = 0;
};

// The best score of the recorded runs, kept where the shell says.
class RecordStore {
public:
    virtual ~RecordStore() = default;
    virtual uint32_t Best() const = 0;
    // Reads the stored record (the title does, each time it opens).
    virtual void Load() = 0;
    // Stores a higher score as the record.
    virtual void Save(uint32_t score) = 0;
};

struct Services {
    RecordStore* record = nullptr;
    uint32_t* random = nullptr;  // the game's one generator state, shared by every game of a run
    gfx::Bitmap* surface = nullptr;  // the back buffer every frame is drawn into
    EventSink* events = nullptr;
    gfx::Pictures* pictures = nullptr;  // decoded once a run; null: each scene decodes its own
};

}  // namespace scene
