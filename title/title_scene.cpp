#include "title/title_scene.h"

#include <cstdio>

#include "app/keyboard.h"
#include "store/high_score.h"

namespace {

constexpr int32_t kLogoSlideUpdates = 20;
constexpr int32_t kLogoStep = 3;  // from y = -50 to 10 over the slide
constexpr int32_t kDigitWidth = 15;
constexpr int32_t kHighScoreX = 110;
constexpr int32_t kReadoutGlyphs = 9;

// The 32 bits of the high score read as a signed number, the way the readout shows them.
int32_t AsSigned(uint32_t value) {
    if (value <= 0x7FFFFFFFu) return static_cast<int32_t>(value);
    return static_cast<int32_t>(value - 0x80000000u) - 0x7FFFFFFF - 1;
}

bool StartKeyDown() {
    for (int key = 'A'; key <= 'Z'; ++key) {
        if (keyboard::IsDown(key)) return true;
    }
    return keyboard::IsDown(vk::Space) || keyboard::IsDown(vk::Up) || keyboard::IsDown(vk::Down) ||
           keyboard::IsDown(vk::Left) || keyboard::IsDown(vk::Right);
}

}  // namespace

TitleScene::TitleScene() {
    logo.Load("TITLE", "TITLE_MASK");
    backdrop.Load("TITLE_BACK");
    pushAnyKey.Load("PUSHANYKEY", "PUSHANYKEY_MASK");
    highScoreLabel.Load("HISCORE", "HISCORE_MASK");
    digits.Load("NUMBER", "NUMBER_MASK");

    logo.x = 80;
    logo.y = -50;
    pushAnyKey.x = 110;
    pushAnyKey.y = 280;
    highScoreLabel.x = 5;
    highScoreLabel.y = 335;
    digits.x = 100;
    digits.y = 335;
    digits.width = kDigitWidth;

    store::LoadHighScore();
}

SceneResult TitleScene::Update() {
    if (frameCount < kLogoSlideUpdates) logo.y += kLogoStep;
    if (StartKeyDown()) return kGoToGame;
    ++frameCount;
    return kStay;
}

int TitleScene::Draw() {
    backdrop.Draw();
    logo.Draw();
    // Once the logo has arrived, the caption shows 18 frames out of 25.
    if (frameCount > kLogoSlideUpdates && frameCount % 25 < 18) pushAnyKey.Draw();
    highScoreLabel.Draw();

    char text[16];
    std::snprintf(text, sizeof text, "%08d", static_cast<int>(AsSigned(store::highScore)));
    for (int32_t k = 0; k < kReadoutGlyphs && text[k] != '\0'; ++k) {
        if (text[k] < '0' || text[k] > '9') continue;  // a minus sign draws nothing
        digits.x = kHighScoreX + kDigitWidth * k;
        digits.srcX = kDigitWidth * (text[k] - '0');
        digits.Draw();
    }
    return 0;
}
