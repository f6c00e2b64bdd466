/*
 * Runs the title screen. The constructor loads and places the pictures and then loads the record,
 * Update moves the logo and looks for a start key, and Draw paints the current state. The two
 * share frameCount, which ends the slide and times the caption, so the animation runs at the pace
 * of Update, not of Draw.
 */
#include "title/title_scene.h"

#include "gfx/digit_readout.h"

namespace title {

namespace {

constexpr int32_t kLogoSlideUpdates = 20;
constexpr int32_t kLogoStep = 3;  // from y = -50 to 10 over the slide
constexpr int32_t kHighScoreX = 110;

bool StartKeyDown(const scene::KeySnapshot& keys) {
    for (int key = 'A'; key <= 'Z'; ++key) {
        if (keys.IsDown(key)) return true;
    }
    return keys.IsDown(vk::Space) || keys.IsDown(vk::Up) || keys.IsDown(vk::Down) ||
           keys.IsDown(vk::Left) || keys.IsDown(vk::Right);
}

}  // namespace

TitleScene::TitleScene(const scene::Services& services) : services_(services) {
    logo.Load(services_.pictures, "TITLE", "TITLE_MASK");
    backdrop.Load(services_.pictures, "TITLE_BACK");
    pushAnyKey.Load(services_.pictures, "PUSHANYKEY", "PUSHANYKEY_MASK");
    highScoreLabel.Load(services_.pictures, "HISCORE", "HISCORE_MASK");
    digits.Load(services_.pictures, "NUMBER", "NUMBER_MASK");

    logo.x = 80;
    logo.y = -50;
    pushAnyKey.x = 110;
    pushAnyKey.y = 280;
    highScoreLabel.x = 5;
    highScoreLabel.y = 335;
    digits.x = 100;
    digits.y = 335;
    digits.width = gfx::kDigitWidth;

    services_.record->Load();
}

scene::SceneResult TitleScene::Update(const scene::KeySnapshot& keys) {
    if (frameCount < kLogoSlideUpdates) logo.y += kLogoStep;
    // Returning here leaves frameCount as it was, though the logo may already have taken this
    // update's step.
    if (StartKeyDown(keys)) return scene::kGoToGame;
    ++frameCount;
    return scene::kStay;
}

// The backdrop goes first so that the sprites land on top of it. The caption first shows at count
// 25, not 21, because 21 % 25 is 21 and only remainders 0 to 17 are visible; it then stays through
// count 42.
void TitleScene::Draw() {
    backdrop.Draw(*services_.surface);
    logo.Draw(*services_.surface);
    // Once the logo has arrived, the caption shows 18 frames out of 25.
    if (frameCount > kLogoSlideUpdates && frameCount % 25 < 18) pushAnyKey.Draw(*services_.surface);
    highScoreLabel.Draw(*services_.surface);

    gfx::DrawDigitReadout(*services_.surface, digits, kHighScoreX, services_.record->Best());
}

}  // namespace title
