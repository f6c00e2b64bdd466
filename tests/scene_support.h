#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/spawner.h"
#include "gfx/bitmap.h"
#include "gfx/pictures.h"
#include "gfx/resources.h"
#include "platform/files.h"
#include "scene/services.h"
#include "record/high_score.h"

// What the scene tests share: small stand-in pictures (8-bit DIBs whose colours tell which
// picture, and which part of it, landed where) and a scratch directory for "hiscore.cfg".
namespace fixture {

// Makes a fresh empty directory current for its lifetime, so that each test starts without
// a high-score file and leaves none behind.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kd_scene_XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// Where the scenes' pictures come from: the fixtures of Use(), or the game's own.
inline gfx::ResourceBytes CurrentPicture(const char* name);

// The services a scene is handed, as the shell would hand them: the record in hiscore.cfg
// of the current directory, one generator, a back buffer, the pictures, and a list of the
// events reported.
struct SceneServices {
    struct Record : scene::RecordStore {
        uint32_t Best() const override { return file.Best(); }
        void Load() override { file.Load(); }
        void Save(uint32_t score) override { file.Save(score); }
        store::RecordFile file;
    };
    struct Events : scene::EventSink {
        std::vector<scene::Event> seen;
        void Report(const scene::Event& event) override { seen.push_back(event); }
    };
    Record record;
    uint32_t random = game::kFirstRandomState;
    Events events;
    gfx::Bitmap surface{480, 360};
    gfx::Pictures pictures{CurrentPicture};

    scene::Services Get() {
        scene::Services services;
        services.record = &record;
        services.random = &random;
        services.surface = &surface;
        services.events = &events;
        services.pictures = &pictures;
        return services;
    }
    // As at the start of a run.
    void Reset() {
        random = game::kFirstRandomState;
        events.seen.clear();
    }
};
inline SceneServices& Services() {
    static SceneServices services;
    return services;
}
// The scenes' record file, and a fresh one (nothing learnt yet) in a directory.
inline store::RecordFile& Record() { return Services().record.file; }
inline void ResetRecord(const std::string& directory = "") { Record() = store::RecordFile(directory); }
// The scenes' back buffer.
inline gfx::Bitmap& Surface() { return Services().surface; }

// A packed 8-bit DIB; `index` gives the palette entry of each pixel, (0, 0) the top left.
inline std::vector<uint8_t> MakeDib(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                                    const std::function<int(int32_t, int32_t)>& index) {
    std::vector<uint8_t> dib;
    auto put = [&dib](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) dib.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint32_t rowBytes = (static_cast<uint32_t>(width) + 3) & ~3u;
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);  // BI_RGB
    put(rowBytes * static_cast<uint32_t>(height), 4);
    put(0, 4);
    put(0, 4);
    put(256, 4);
    put(0, 4);
    for (size_t i = 0; i < 256; ++i) put(i < palette.size() ? palette[i] : 0, 4);  // B, G, R, 0
    for (int32_t y = height - 1; y >= 0; --y) {
        for (uint32_t x = 0; x < rowBytes; ++x) {
            dib.push_back(x < static_cast<uint32_t>(width) ? static_cast<uint8_t>(index(static_cast<int32_t>(x), y)) : 0);
        }
    }
    return dib;
}

// One flat colour.
inline std::vector<uint8_t> Solid(int32_t width, int32_t height, uint32_t colour) {
    return MakeDib(width, height, {colour}, [](int32_t, int32_t) { return 0; });
}

// A mask that is opaque everywhere.
inline std::vector<uint8_t> Opaque(int32_t width, int32_t height) { return Solid(width, height, 0xFFFFFF); }

inline std::map<std::string, std::vector<uint8_t>>& Pictures() {
    static std::map<std::string, std::vector<uint8_t>> pictures;
    return pictures;
}

inline gfx::ResourceBytes Lookup(const char* name) {
    const auto it = Pictures().find(name);
    if (it == Pictures().end()) return {};
    return {it->second.data(), it->second.size()};
}

inline gfx::ResourceBytes GamePicture(const char* name) {
    const platform::Bytes bytes = platform::BitmapResource(name);
    return {bytes.data, bytes.size};
}

inline bool& UsingFixtures() {
    static bool fixtures = false;
    return fixtures;
}
inline gfx::ResourceBytes CurrentPicture(const char* name) { return UsingFixtures() ? Lookup(name) : GamePicture(name); }

// Sprites load from Pictures() until Restore(); names not there load nothing. Either way the
// scenes' pictures start again undecoded.
inline void Use() {
    Pictures().clear();
    UsingFixtures() = true;
    Services().pictures = gfx::Pictures(CurrentPicture);
}
inline void Restore() {
    UsingFixtures() = false;
    Pictures().clear();
    Services().pictures = gfx::Pictures(CurrentPicture);
}
// The game's own pictures.
inline void UseGamePictures() { Restore(); }

// A picture with an opaque mask of its size under `name` and `name`_MASK.
inline void Add(const std::string& name, std::vector<uint8_t> image, int32_t width, int32_t height) {
    Pictures()[name] = std::move(image);
    Pictures()[name + "_MASK"] = Opaque(width, height);
}

}  // namespace fixture
