#include "app/menu/menu_scene.h"

#include <algorithm>

#include "app/menu/menu_host.h"
#include "app/replay_shelf.h"
#include "app/scene_factory.h"
#include "app/shell_keys.h"
#include "platform/common/key_table.h"
#include "replay/format.h"
#include "scene/practice_keys.h"

namespace app {

namespace {

constexpr int32_t kListTop = 52;     // the first line of a screen's list
constexpr int32_t kTopMenuTop = 180;  // the top screen's lines, under the title's logo
constexpr int32_t kRowsShown = 10;   // of a longer list; the rest scrolls
constexpr int32_t kMessageY = 302;
constexpr int32_t kHintY = 332;
constexpr int32_t kLeft = 34;
constexpr int32_t kRight = 432;
constexpr int32_t kKeysColumn = 190;
constexpr int32_t kScoreRight = 340;  // the runs' scores end here
constexpr int32_t kRepeatAfter = 10;  // updates a held arrow waits before it repeats
constexpr int32_t kRepeatEvery = 3;
constexpr int32_t kVolumeStep = 10;
constexpr int32_t kSpeedStep = 10;

const char* const kTopLines[] = {"Play", "Runs", "Options", "Keys", "Quit"};
constexpr int32_t kTopCount = sizeof kTopLines / sizeof kTopLines[0];
enum TopLine { kPlay, kRuns, kOptions, kKeys, kQuit };

const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string KeyName(int key) {
    for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
        if (platform::keys::kKeyRows[i].virtualKey == key) return platform::keys::kKeyRows[i].name;
    }
    return "";
}

void Dim(gfx::Bitmap& frame, int32_t x, int32_t y, int32_t w, int32_t h) {
    for (int32_t row = std::max(0, y); row < std::min(frame.height, y + h); ++row) {
        for (int32_t col = std::max(0, x); col < std::min(frame.width, x + w); ++col) {
            frame.at(col, row) = (frame.at(col, row) >> 1) & 0x7F7F7Fu;
        }
    }
}

// A box for the lines: its inside darkened further, a border in the caption's rings (orange
// inside dark red), the corners cut round.
void Panel(gfx::Bitmap& frame, int32_t x, int32_t y, int32_t w, int32_t h) {
    Dim(frame, x, y, w, h);
    Dim(frame, x, y, w, h);
    for (int32_t row = y; row < y + h; ++row) {
        for (int32_t col = x; col < x + w; ++col) {
            const int32_t dx = std::min(col - x, x + w - 1 - col);
            const int32_t dy = std::min(row - y, y + h - 1 - row);
            const int32_t edge = std::min(dx, dy);
            if (dx + dy < 3 || row < 0 || col < 0 || row >= frame.height || col >= frame.width) continue;
            if (edge == 0 || (dx + dy == 3)) frame.at(col, row) = 0x8C1208;
            else if (edge == 1 || (dx + dy == 4)) frame.at(col, row) = 0xFF8A1C;
        }
    }
}

// The card of keys, made from the tables of who answers what: the player's bindings, the
// title's start keys, the shell's keys (app/shell_keys.cpp) and the practice keys.
std::vector<std::string> KeyCard(const Controls& controls) {
    auto spaced = [](std::string list) {
        for (size_t at = list.find(','); at != std::string::npos; at = list.find(',', at + 2)) list.insert(at + 1, " ");
        return list;
    };
    const std::string up = spaced(FormatKeyList(controls.up));
    const std::string down = spaced(FormatKeyList(controls.down));
    std::vector<std::string> card;
    if (controls.oneButton) {
        card.push_back("Rise: hold " + up + ", " + down + ", Space");
    } else {
        card.push_back("Up: " + up + ", pad");
        card.push_back("Down: " + down + ", pad");
    }
    card.push_back("Start: Space, A-Z, arrows");
    for (size_t i = 0; i < kShellKeyCount; ++i) {
        const ShellKeyRow& row = kShellKeys[i];
        if (row.names != nullptr && row.card != nullptr) card.push_back(std::string(row.card) + ": " + row.names);
    }
    std::string practice;
    for (const scene::PracticeKey& key : scene::kPracticeKeyRows) {
        if (key.what != scene::Practice::Level) practice += (practice.empty() ? "" : ", ") + KeyName(key.key);
    }
    card.push_back("Practice: " + (controls.practiceKeys ? "0-9, " + practice : std::string("off")));
    return card;
}

}  // namespace

MenuScene::MenuScene(const scene::Services& services, ShellScenes& shell)
    : services_(services), shell_(shell), host_(shell.host) {
    if (host_ != nullptr) settings_ = host_->CurrentSettings();
    if (services_.surface != nullptr) {
        behind_ = *services_.surface;
        Dim(behind_, 0, 0, behind_.width, behind_.height);
    }
    // Keys held as the menu opens (the Esc that asked for it) are no presses.
    for (uint8_t& key : lastKeys_.keys) key = vk::DownBit;
}

bool MenuScene::Pressed(const scene::KeySnapshot& keys, int key) const {
    return keys.IsDown(key) && !lastKeys_.IsDown(key);
}

// A press, or a key held long enough to repeat; one held since before it meant anything here
// (the Esc that opened the menu, a key just bound) waits to be let go.
bool MenuScene::Moved(const scene::KeySnapshot& keys, int key, int32_t* held) {
    if (!keys.IsDown(key)) {
        *held = 0;
        return false;
    }
    if (*held < 0) return false;
    if (*held == 0 && lastKeys_.IsDown(key)) {
        *held = -1;
        return false;
    }
    ++*held;
    return *held == 1 || (*held > kRepeatAfter && (*held - kRepeatAfter) % kRepeatEvery == 0);
}

int32_t MenuScene::LineCount() const {
    switch (screen_) {
        case Screen::Top:
            return kTopCount;
        case Screen::Runs:
            return static_cast<int32_t>(runs_.size());
        case Screen::Options:
            return kOptionCount;
        case Screen::Keys:
            return 0;
    }
    return 0;
}

scene::SceneResult MenuScene::Update(const scene::KeySnapshot& keys) {
    if (done_ != scene::kStay) return done_;
    scene::SceneResult result = scene::kStay;
    if (binding_ != 0) {
        // The first key that goes down, other than the Up and Down a bound key also gives.
        int key = 0;
        for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
            const int code = platform::keys::kKeyRows[i].virtualKey;
            if (!Pressed(keys, code)) continue;
            if (key == 0 || key == vk::Up || key == vk::Down) key = code;
        }
        if (Pressed(keys, vk::Escape)) {
            binding_ = 0;
            message_.clear();
        } else if (key != 0) {
            Bind(key);
        }
        lastKeys_ = keys;
        // The key just bound now also gives Up or Down: held, it is no press of them.
        lastKeys_.Press(vk::Up);
        lastKeys_.Press(vk::Down);
        return scene::kStay;
    }
    const bool back = Pressed(keys, vk::Escape) || Pressed(keys, vk::Back) || Pressed(keys, vk::GamepadB);
    const bool choose = !back && (Pressed(keys, vk::Return) || Pressed(keys, vk::Space));
    const int32_t count = LineCount();
    if (back) {
        if (screen_ == Screen::Top) {
            result = kCloseMenu;
        } else {
            Back();
        }
    } else if (choose) {
        result = Choose();
    } else {
        if (Moved(keys, vk::Up, &heldUp_) && count > 0) chosen_ = (chosen_ + count - 1) % count;
        if (Moved(keys, vk::Down, &heldDown_) && count > 0) chosen_ = (chosen_ + 1) % count;
        const bool left = Moved(keys, vk::Left, &heldLeft_);
        const bool right = Moved(keys, vk::Right, &heldRight_);
        if (screen_ == Screen::Options && (left || right)) Step(left ? -1 : 1);
        if (screen_ == Screen::Runs && (left || right || Pressed(keys, vk::Tab))) {
            order_ = order_ == RunOrder::Newest ? RunOrder::Best : RunOrder::Newest;
            OpenRuns();
        }
    }
    // The chosen line stays in sight.
    if (chosen_ < top_) top_ = chosen_;
    if (chosen_ >= top_ + kRowsShown) top_ = chosen_ - kRowsShown + 1;
    lastKeys_ = keys;
    done_ = result;
    return result;
}

scene::SceneResult MenuScene::Choose() {
    message_.clear();
    switch (screen_) {
        case Screen::Top:
            switch (chosen_) {
                case kPlay:
                    return scene::kGoToGame;
                case kRuns:
                    screen_ = Screen::Runs;
                    OpenRuns();
                    return scene::kStay;
                case kOptions:
                    screen_ = Screen::Options;
                    break;
                case kKeys:
                    screen_ = Screen::Keys;
                    break;
                case kQuit:
                    if (host_ != nullptr) host_->Quit();
                    return scene::kStay;
                default:
                    break;
            }
            chosen_ = top_ = 0;
            return scene::kStay;
        case Screen::Runs: {
            if (runs_.empty()) return scene::kStay;
            std::string bytes;
            std::string why;
            if (!ReadReplayFile(runs_[chosen_].path, &bytes, &why)) {
                message_ = "That run cannot be read: " + why.substr(0, 20);
                return scene::kStay;
            }
            shell_.chosenRun = bytes;
            return kWatchChosen;
        }
        case Screen::Options:
            if (chosen_ == kKeyUp || chosen_ == kKeyDown) {
                binding_ = chosen_ + 1;
                message_ = std::string("Press the new key for ") + (chosen_ == kKeyUp ? "Up" : "Down");
            } else {
                Step(0);
            }
            return scene::kStay;
        case Screen::Keys:
            return scene::kStay;
    }
    return scene::kStay;
}

void MenuScene::Back() {
    const Screen was = screen_;
    screen_ = Screen::Top;
    message_.clear();
    top_ = 0;
    chosen_ = was == Screen::Runs ? kRuns : was == Screen::Options ? kOptions : kKeys;
}

void MenuScene::OpenRuns() {
    runs_ = shell_.shelf != nullptr ? KeptRuns(shell_.shelf->Directory(), order_) : std::vector<KeptRun>();
    chosen_ = top_ = 0;
}

// direction 0 is Enter's: a switch flips, a number steps up and wraps round.
void MenuScene::Step(int32_t direction) {
    Settings next = settings_;
    const int32_t up = direction == 0 ? 1 : direction;
    auto number = [direction, up](int32_t value, int32_t low, int32_t high, int32_t step) {
        if (direction == 0 && value + step > high) return low;
        return std::max(low, std::min(high, value + up * step));
    };
    switch (chosen_) {
        case kVolume:
            next.volume = number(next.volume, 0, 100, kVolumeStep);
            break;
        case kMusicVolume:
            next.musicVolume = number(next.musicVolume, 0, 100, kVolumeStep);
            break;
        case kMute:
            next.mute = !next.mute;
            break;
        case kMuteAway:
            next.muteOnFocusLoss = !next.muteOnFocusLoss;
            break;
        case kPauseAway:
            next.pauseOnFocusLoss = !next.pauseOnFocusLoss;
            break;
        case kScale:
            next.scale = direction == 0 && next.scale == 8 ? 0 : number(next.scale, 0, 8, 1);
            message_ = "The new scale shows from the next start";
            break;
        case kFullscreen:
            next.fullscreen = !next.fullscreen;
            break;
        case kSpeed:
            next.speed = number(next.speed, kMinSpeed, replay::kFullSpeed, kSpeedStep);
            if (next.speed < replay::kFullSpeed) message_ = "Below 100% no game keeps a record";
            break;
        case kOneButton:
            next.controls.oneButton = !next.controls.oneButton;
            break;
        case kPracticeKeys: {
            next.controls.practiceKeys = !next.controls.practiceKeys;
            const std::string why = CheckControls(next.controls);
            if (!why.empty()) {
                message_ = "A steering key is a practice key: rebind it first";
                return;
            }
            break;
        }
        case kAttract:
            next.attract = !next.attract;
            break;
        case kReset:
            if (direction != 0) return;
            next = Settings{};
            // Where the settings live and who the board knows are no options of this menu.
            next.leaderboard = settings_.leaderboard;
            next.playerName = settings_.playerName;
            next.renderer = settings_.renderer;
            next.fullscreen = settings_.fullscreen;
            message_ = "Back to the defaults";
            break;
        default:
            return;
    }
    Change(next);
}

void MenuScene::Bind(int key) {
    Controls next = settings_.controls;
    std::vector<int>& list = binding_ == kKeyUp + 1 ? next.up : next.down;
    const std::vector<int>& other = binding_ == kKeyUp + 1 ? next.down : next.up;
    const std::string name = KeyName(key);
    list = {key};
    if (std::find(other.begin(), other.end(), key) != other.end()) {
        message_ = name + " steers the other way: press another";
        return;
    }
    if (!CheckControls(next).empty()) {
        Controls withoutPractice = next;
        withoutPractice.practiceKeys = false;
        message_ = CheckControls(withoutPractice).empty() ? name + " is a practice key: turn them off first"
                                                          : name + " is the game's own: press another";
        return;
    }
    Settings changed = settings_;
    changed.controls = next;
    binding_ = 0;
    message_.clear();
    Change(changed);
}

void MenuScene::Change(const Settings& next) {
    if (host_ != nullptr) {
        host_->ChangeSettings(next);
        settings_ = host_->CurrentSettings();
    } else {
        settings_ = next;
    }
    // The games the shell makes from now on are played as the settings now say.
    shell_.attract = settings_.attract;
    shell_.keepsRecord = settings_.speed == replay::kFullSpeed;
    shell_.conditions = ConditionsOf(settings_);
}

std::string MenuScene::OptionText(int32_t option) const {
    static const char* const kNames[kOptionCount] = {
        "Volume", "Music volume", "Mute", "Mute when away", "Pause when away", "Window scale", "Fullscreen",
        "Speed", "One button", "Practice keys", "Attract mode", "Up", "Down", "Reset to defaults"};
    return kNames[option];
}

std::string MenuScene::OptionValue(int32_t option) const {
    switch (option) {
        case kVolume:
            return std::to_string(settings_.volume);
        case kMusicVolume:
            return std::to_string(settings_.musicVolume);
        case kMute:
            return OnOff(settings_.mute);
        case kMuteAway:
            return OnOff(settings_.muteOnFocusLoss);
        case kPauseAway:
            return OnOff(settings_.pauseOnFocusLoss);
        case kScale:
            return settings_.scale == 0 ? "auto" : std::to_string(settings_.scale) + "x";
        case kFullscreen:
            return OnOff(settings_.fullscreen);
        case kSpeed:
            return std::to_string(settings_.speed) + "%";
        case kOneButton:
            return OnOff(settings_.controls.oneButton);
        case kPracticeKeys:
            return OnOff(settings_.controls.practiceKeys);
        case kAttract:
            return OnOff(settings_.attract);
        case kKeyUp:
            return binding_ == kKeyUp + 1 ? "?" : FormatKeyList(settings_.controls.up);
        case kKeyDown:
            return binding_ == kKeyDown + 1 ? "?" : FormatKeyList(settings_.controls.down);
        default:
            return "";
    }
}

std::vector<std::string> MenuScene::Lines() const {
    std::vector<std::string> lines;
    switch (screen_) {
        case Screen::Top:
            lines.assign(kTopLines, kTopLines + kTopCount);
            break;
        case Screen::Runs:
            for (size_t i = 0; i < runs_.size(); ++i) {
                const KeptRun& run = runs_[i];
                std::string line = order_ == RunOrder::Best && i < 10 ? std::to_string(i + 1) + ". " : "";
                line += run.when + "  " + std::to_string(run.score);
                const std::string marks = RunMarks(run);
                if (!marks.empty()) line += "  " + marks;
                lines.push_back(line);
            }
            break;
        case Screen::Options:
            for (int32_t i = 0; i < kOptionCount; ++i) {
                const std::string value = OptionValue(i);
                lines.push_back(OptionText(i) + (value.empty() ? "" : ": " + value));
            }
            break;
        case Screen::Keys:
            lines = KeyCard(settings_.controls);
            break;
    }
    return lines;
}

std::string MenuScene::Hint() const {
    if (binding_ != 0) return "Escape: keep the key";
    switch (screen_) {
        case Screen::Top:
            return "Enter: choose   Escape: title";
        case Screen::Runs:
            return runs_.empty() ? "Escape: back" : "Enter: watch   Left/Right: order";
        case Screen::Options:
            return "Left/Right: change   Escape: back";
        case Screen::Keys:
            return "Escape: back";
    }
    return "";
}

void MenuScene::Draw() {
    if (services_.surface == nullptr) return;
    gfx::Bitmap& frame = *services_.surface;
    if (behind_.width == frame.width && behind_.height == frame.height) {
        std::copy(behind_.Data(), behind_.Data() + behind_.Size(), frame.Data());
    }
    const std::vector<std::string> lines = Lines();
    if (screen_ == Screen::Top) {
        // The title's logo stays in sight above the box.
        const int32_t step = MenuFont::kLineHeight + 4;
        Panel(frame, 150, kTopMenuTop - 10, 180, kTopCount * step + 16);
        for (int32_t i = 0; i < kTopCount; ++i) {
            font_.DrawCentred(frame, kTopMenuTop + i * step, lines[i], i == chosen_ ? TextStyle::Chosen : TextStyle::Plain);
        }
    } else {
        Dim(frame, 0, 0, frame.width, frame.height);
        const char* heading = screen_ == Screen::Runs
                                  ? (order_ == RunOrder::Newest ? "Runs, newest first" : "High scores, best first")
                                  : screen_ == Screen::Options ? "Options" : "Keys";
        font_.DrawCentred(frame, 12, heading, TextStyle::Chosen);
        const int32_t shown = screen_ == Screen::Keys ? static_cast<int32_t>(lines.size()) : kRowsShown;
        const int32_t step = screen_ == Screen::Keys ? MenuFont::kLineHeight - 2 : MenuFont::kLineHeight + 4;
        Panel(frame, kLeft - 16, kListTop - 8, kRight - kLeft + 32 + 10,
              std::min<int32_t>(shown, std::max<int32_t>(3, static_cast<int32_t>(lines.size()))) * step + 14);
        if (screen_ == Screen::Runs && runs_.empty()) font_.DrawCentred(frame, kListTop + step, "No runs kept yet", TextStyle::Plain);
        for (int32_t i = top_; i < static_cast<int32_t>(lines.size()) && i < top_ + shown; ++i) {
            const int32_t y = kListTop + (i - top_) * step;
            const TextStyle style = screen_ != Screen::Keys && i == chosen_ ? TextStyle::Chosen : TextStyle::Plain;
            const std::string& line = lines[i];
            const size_t colon = screen_ == Screen::Runs ? std::string::npos : line.find(": ");
            if (screen_ == Screen::Runs) {
                // Rank, date, score and marks in columns.
                const KeptRun& run = runs_[i];
                if (order_ == RunOrder::Best && i < 10) {
                    const std::string rank = std::to_string(i + 1) + ".";
                    font_.Draw(frame, kLeft + 30 - font_.Width(rank), y, rank, style);
                }
                font_.Draw(frame, kLeft + 36, y, run.when, style);
                const std::string score = std::to_string(run.score);
                font_.Draw(frame, kScoreRight - font_.Width(score), y, score, style);
                font_.Draw(frame, kScoreRight + 16, y, RunMarks(run), style);
            } else if (colon == std::string::npos) {
                font_.Draw(frame, kLeft, y, line, style);
            } else if (screen_ == Screen::Keys) {
                // What, in the chosen line's colours, and its keys in a column of their own.
                font_.Draw(frame, kLeft, y, line.substr(0, colon), TextStyle::Chosen);
                font_.Draw(frame, kKeysColumn, y, line.substr(colon + 2), TextStyle::Plain);
            } else {
                const std::string value = line.substr(colon + 2);
                font_.Draw(frame, kLeft, y, line.substr(0, colon), style);
                font_.Draw(frame, kRight - font_.Width(value), y, value, style);
            }
        }
        if (top_ > 0) font_.Draw(frame, kRight + 8, kListTop, "^", TextStyle::Plain);
        if (top_ + shown < static_cast<int32_t>(lines.size())) {
            font_.Draw(frame, kRight + 8, kListTop + (shown - 1) * step, "v", TextStyle::Plain);
        }
    }
    Dim(frame, 0, kHintY - 4, frame.width, frame.height - kHintY + 4);
    if (!message_.empty()) {
        font_.DrawCentred(frame, kMessageY, message_, TextStyle::Chosen);
    } else if (screen_ == Screen::Runs && !runs_.empty()) {
        font_.DrawCentred(frame, kMessageY, "* record  P practice  1B one button", TextStyle::Plain);
    }
    font_.DrawCentred(frame, kHintY, Hint(), TextStyle::Plain);
}

}  // namespace app
