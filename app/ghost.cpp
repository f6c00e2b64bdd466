#include "app/ghost.h"

#include <algorithm>

namespace app {

std::unique_ptr<Ghost> Ghost::Make(const std::string& bytes, gfx::Pictures* pictures) {
    replay::Replay replay;
    std::string why;
    if (pictures == nullptr || !replay::Decode(bytes, &replay, &why)) return nullptr;
    return std::unique_ptr<Ghost>(new Ghost(std::move(replay), pictures));
}

Ghost::Ghost(replay::Replay replay, gfx::Pictures* pictures) : replay_(std::move(replay)), feed_(replay_.keys) {
    state_.random = replay_.startState;
    hero_[0] = pictures->Find("KIPPEL1");
    mask_[0] = pictures->Find("KIPPEL1_MASK");
    hero_[1] = pictures->Find("KIPPEL2");
    mask_[1] = pictures->Find("KIPPEL2_MASK");
}

void Ghost::Step() {
    if (Over()) {
        if (fade_ > 0) --fade_;
        return;
    }
    // Nobody listens and no record is saved: the ghost's game is its own.
    game::Step(state_, feed_.Next(), game::Hooks{});
    ++updates_;
}

void Ghost::Draw(gfx::Bitmap& frame) {
    const int which = state_.animCounter < 2 ? 0 : 1;
    const gfx::Bitmap* hero = hero_[which].get();
    const gfx::Bitmap* mask = mask_[which].get();
    if (hero == nullptr || mask == nullptr || hero->width != mask->width || hero->height != mask->height) return;
    // Half the hero over half the frame where the mask is opaque, less as it fades: whole
    // numbers only, so that every build draws the same pixels.
    const uint32_t weight = static_cast<uint32_t>(128 * std::min(fade_, kFadeFrames) / kFadeFrames);
    const int32_t left = state_.heroX;
    const int32_t top = state_.heroY;
    for (int32_t y = std::max(0, -top); y < hero->height && top + y < frame.height; ++y) {
        for (int32_t x = std::max(0, -left); x < hero->width && left + x < frame.width; ++x) {
            if ((mask->at(x, y) & 0xFFFFFFu) == 0) continue;  // see-through in the picture itself
            uint32_t& under = frame.at(left + x, top + y);
            const uint32_t over = hero->at(x, y);
            uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int32_t a = static_cast<int32_t>((under >> shift) & 0xFF);
                const int32_t b = static_cast<int32_t>((over >> shift) & 0xFF);
                mixed |= static_cast<uint32_t>(a + ((b - a) * static_cast<int32_t>(weight)) / 256) << shift;
            }
            under = mixed;
        }
    }
}

GhostedGame::GhostedGame(std::unique_ptr<scene::Scene> game, std::unique_ptr<Ghost> ghost, std::string mark,
                         gfx::Pictures* pictures)
    : game_(std::move(game)), ghost_(std::move(ghost)), mark_(std::move(mark)), font_(pictures) {}

scene::SceneResult GhostedGame::Update(const scene::KeySnapshot& keys) {
    const scene::SceneResult result = game_->Update(keys);
    if (ghost_ != nullptr) ghost_->Step();
    return result;
}

void GhostedGame::DrawOverlay(gfx::Bitmap& frame) {
    if (game_->HasOverlay()) game_->DrawOverlay(frame);
    if (ghost_ != nullptr && ghost_->Visible()) ghost_->Draw(frame);
    // The mark at the bottom right, clear of the score and of the banner.
    if (!mark_.empty()) font_.Draw(frame, frame.width - 8 - font_.Width(mark_), frame.height - 28, mark_, TextStyle::Plain);
}

}  // namespace app
