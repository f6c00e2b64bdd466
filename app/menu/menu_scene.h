#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/leaderboard.h"
#include "app/menu/board_fetch.h"
#include "app/menu/kept_runs.h"
#include "app/menu/name_entry.h"
#include "app/menu/menu_font.h"
#include "app/settings.h"
#include "gfx/bitmap.h"
#include "scene/scene.h"
#include "scene/services.h"

namespace app {

struct ShellScenes;
class MenuHost;

// The menu Esc opens on the title: Play, the kept runs, the options, the card of keys and the
// way out, over the title's frame dimmed. A shell scene: it reads keys as the title does
// (never in play) and changes nothing of the rules; what it changes is the settings, through
// the host, which saves them as settings.cfg holds them.
class MenuScene : public scene::Scene {
public:
    enum class Screen { Top, Runs, Options, Keys, Board, Name, Address };
    // The option lines, in the order they are shown.
    enum Option : int32_t {
        kVolume, kMusicVolume, kMute, kMuteAway, kPauseAway, kScale, kFullscreen, kSpeed, kOneButton,
        kPracticeKeys, kAttract, kKeyUp, kKeyDown, kGhost, kBoardAddress, kReset, kOptionCount
    };

    // The frame the scene opens over is the surface's as it is now. shell (its host, shelf
    // and the run chosen to watch) must outlive the scene.
    MenuScene(const scene::Services& services, ShellScenes& shell);
    scene::SceneResult Update(const scene::KeySnapshot& keys) override;
    // The frame it opened over, dimmed; the menu itself is the last of the overlays, over the
    // shell's own (a volume bar goes under it).
    void Draw() override;
    bool HasOverlay() const override { return true; }
    bool OverlayOnTop() const override { return true; }
    void DrawOverlay(gfx::Bitmap& frame) override;

    Screen CurrentScreen() const { return screen_; }
    int32_t Chosen() const { return chosen_; }
    const std::string& Message() const { return message_; }
    bool WaitingForKey() const { return binding_ != 0; }
    // The lines the current screen shows, every one, scrolled or not (tests, the runner).
    std::vector<std::string> Lines() const;

private:
    bool Pressed(const scene::KeySnapshot& keys, int key) const;
    int32_t LineAt(int32_t x, int32_t y) const;  // the line shown there, or -1
    int32_t Step() const;                       // rows between the lines of this screen
    int32_t Shown() const;                      // lines shown at once
    bool Moved(const scene::KeySnapshot& keys, int key, int32_t* held);
    int32_t LineCount() const;
    scene::SceneResult Choose();
    void Back();
    void Step(int32_t direction);  // Left, Right, or Enter (+1, wrapping) on an option
    void Bind(int key);
    void Change(const Settings& next);
    void OpenRuns();
    std::string OptionText(int32_t option) const;
    std::string OptionValue(int32_t option) const;
    std::string Hint() const;
    std::vector<int32_t> TopItems() const;  // the top screen's lines (the board's when there is one)
    void AskBoard();
    int32_t TopMenuTop() const;
    scene::SceneResult ChooseDaily();
    scene::SceneResult DailyAnswer(const platform::HttpReply& reply);
    scene::SceneResult BoardAnswer(const platform::HttpReply& reply);

    scene::Services services_;
    ShellScenes& shell_;
    MenuHost* host_;
    Settings settings_;  // as the host has them, for the lines
    MenuFont font_;
    gfx::Bitmap behind_;  // the frame the menu opened over, dimmed
    Screen screen_ = Screen::Top;
    int32_t chosen_ = 0;
    int32_t top_ = 0;  // the first line shown of a long list
    RunOrder order_ = RunOrder::Newest;
    std::vector<KeptRun> runs_;
    int32_t binding_ = 0;  // waiting for a key: kKeyUp or kKeyDown's line + 1
    std::string message_;
    BoardFetch fetch_;
    std::vector<BoardRun> board_;
    int32_t period_ = 0;  // all time, the week, the day
    bool fetchingRun_ = false;
    bool fetchingDaily_ = false;  // the day's best on the board, for a daily run's ghost
    uint64_t dailyRunId_ = 0;     // its id, once the day's board answered
    NameEntry name_;
    scene::KeySnapshot lastKeys_;
    int32_t pointerX_ = -1, pointerY_ = -1;  // where the pointer was: it chooses as it moves
    int32_t heldUp_ = 0, heldDown_ = 0, heldLeft_ = 0, heldRight_ = 0;
    scene::SceneResult done_ = scene::kStay;  // once asked, asked on every later update of the frame
};

}  // namespace app
