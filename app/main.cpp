#include <memory>

#include "app/application.h"
#include "gfx/back_buffer.h"
#include "gfx/bitmap.h"

namespace {

// Stand-in until the title and game scenes exist: a plain frame.
class StandInScene : public Scene {
public:
    SceneResult Update() override { return kStay; }
    int Draw() override {
        gfx::Bitmap& surface = gfx::Surface();
        std::fill(surface.pixels.begin(), surface.pixels.end(), 0x3C8C3Cu);
        return 0;
    }
};

std::unique_ptr<Scene> MakeScene(SceneResult) { return std::make_unique<StandInScene>(); }

}  // namespace

int main(int, char**) { return app::Run(MakeScene); }
