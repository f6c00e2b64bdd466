/*
 * Runs the menu as a scene over a darkened copy of the picture it opened on. Update() turns the
 * keys, the pointer and any finished fetch into changes of screen_, chosen_ and top_, or into a
 * SceneResult for the shell, with the data that goes with it left in shell_. Edits are made on a
 * copy of settings_ and go through Change(), which keeps menu, host and shell in step. Board and
 * daily requests share fetch_, so fetchingDaily_, dailyRunId_ and fetchingRun_ say what its next
 * reply means. Draw() restores the picture and DrawOverlay() paints the current screen over it.
 */
#include "app/menu/menu_scene.h"

#include <algorithm>
#include <cctype>

#include "app/menu/menu_host.h"
#include "app/replay_shelf.h"
#include "app/scene_factory.h"
#include "app/shell_keys.h"
#include "app/leaderboard.h"
#include "parse/player_name.h"
#include "platform/common/escaped.h"
#include "platform/common/key_table.h"
#include "replay/daily.h"
#include "replay/format.h"
#include "scene/practice_keys.h"

namespace app {

namespace {

constexpr int32_t kListTop = 52;     // the first line of a screen's list
constexpr int32_t kTopMenuTop = 176;  // the top screen's lines, under the title's logo
constexpr int32_t kTopLeft = 150;  // and its box
constexpr int32_t kTopWidth = 180;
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

// The values index kTopNames, so the two lists must keep the same order. The order on screen is
// another matter: TopItems() decides it, which is why Daily run and Race stand last here but above
// Keys in the menu.
enum TopLine { kPlay, kRuns, kOptions, kKeys, kBoard, kQuit, kDaily, kRace };
const char* const kTopNames[] = {"Play", "Runs", "Options", "Keys", "Board", "Quit", "Daily run", "Race your best"};
// What the board is asked for, indexed by period_ together with kPeriodNames. Update() steps
// period_ modulo 3, so a further period has to be added to both arrays and to that modulus.
const char* const kPeriods[] = {"all", "week", "day"};
const char* const kPeriodNames[] = {"Board, all time", "Board, this week", "Board, today"};
constexpr int32_t kBoardFirstRun = 2;  // the board's lines: the name, taking part, then its runs
constexpr int32_t kNameTop = 56;

const char* OnOff(bool on) { return on ? "on" : "off"; }

// Looks the key up in the platform's table and gives an empty string for a key that has no row
// there.
std::string KeyName(int key) {
    for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
        if (platform::keys::kKeyRows[i].virtualKey == key) return platform::keys::kKeyRows[i].name;
    }
    return "";
}

// Halves each colour channel in place. The shift drops the low bit of one channel into the top of
// the next, and the mask clears it: 0xFF8A1C becomes 0x7FC50E, then 0x7F450E. The bounds are
// clipped to the frame, so a box partly or wholly outside it is allowed. A second call on the same
// pixels halves them again.
void Dim(gfx::Bitmap& frame, int32_t x, int32_t y, int32_t w, int32_t h) {
    for (int32_t row = std::max(0, y); row < std::min(frame.height, y + h); ++row) {
        for (int32_t col = std::max(0, x); col < std::min(frame.width, x + w); ++col) {
            frame.at(col, row) = (frame.at(col, row) >> 1) & 0x7F7F7Fu;
        }
    }
}

// What the shell does with a key of its own, in the card's words ("pause", "mute").
std::string ShellUse(int key) {
    for (size_t i = 0; i < kShellKeyCount; ++i) {
        const ShellKeyRow& row = kShellKeys[i];
        for (const ShellKey& k : row.keys) {
            // A slot of 0 holds no key, so it must not match even when asked about key 0.
            if (k.key != key || k.key == 0) continue;
            // Rows without a card text are described as steering, the only wording they get here.
            std::string use = row.card != nullptr ? row.card : "steering the pad";
            // The cast matters: std::tolower is undefined for negative values, which a plain char
            // may hold.
            for (char& c : use) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return use;
        }
    }
    // Reached when no shell row lists the key, so Bind() still has words for a refusal that has
    // another cause.
    return "the game itself";
}

// A box for the lines: its inside darkened further, a border in the caption's rings (orange
// inside dark red), the corners cut round.
void Panel(gfx::Bitmap& frame, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Two passes leave the inside at a quarter of its brightness, so the lines read against a busy
    // picture.
    Dim(frame, x, y, w, h);
    Dim(frame, x, y, w, h);
    for (int32_t row = y; row < y + h; ++row) {
        for (int32_t col = x; col < x + w; ++col) {
            // dx and dy are the distances to the nearest vertical and horizontal side. Their sum
            // is small only near a corner: below 3 the pixel is left out, 3 continues the outer
            // ring round the cut and 4 the inner one. At column 1, row 2 of the box the sum is 3,
            // so that pixel takes the dark red.
            const int32_t dx = std::min(col - x, x + w - 1 - col);
            const int32_t dy = std::min(row - y, y + h - 1 - row);
            const int32_t edge = std::min(dx, dy);
            // Unlike Dim(), these loops are not clipped beforehand, so this test also keeps the
            // writes inside the frame.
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
        // Puts a space after each comma. The search resumes two places on, past the comma and the
        // new space, so "A,B,C" becomes "A, B, C" and the loop ends.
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
        // A row of the shell's table appears only when it has both a card text and key names;
        // either may be null.
        if (row.names != nullptr && row.card != nullptr) card.push_back(std::string(row.card) + ": " + row.names);
    }
    std::string practice;
    for (const scene::PracticeKey& key : scene::kPracticeKeyRows) {
        // The level keys are left out of the list because the line below already shows them as
        // "0-9".
        if (key.what != scene::Practice::Level) practice += (practice.empty() ? "" : ", ") + KeyName(key.key);
    }
    card.push_back("Practice: " + (controls.practiceKeys ? "0-9, " + practice : std::string("off")));
    return card;
}

}  // namespace

MenuScene::MenuScene(const scene::Services& services, ShellScenes& shell)
    : services_(services), shell_(shell), host_(shell.host), font_(services.pictures),
      fetch_(shell.httpGet, shell.boardWaits, shell.httpLater) {
    // Without a host the menu still works, on default settings that Change() then keeps in the
    // menu and the shell alone.
    if (host_ != nullptr) settings_ = host_->CurrentSettings();
    if (services_.surface != nullptr) {
        // The picture is copied and darkened once, here. Draw() puts this copy back each time, so
        // the background does not grow darker from frame to frame.
        behind_ = *services_.surface;
        Dim(behind_, 0, 0, behind_.width, behind_.height);
    }
    // Keys held as the menu opens (the Esc that asked for it) are no presses.
    for (uint8_t& key : lastKeys_.keys) key = vk::DownBit;
}

// True only in the update in which the key goes down. This rests on lastKeys_, so each way out of
// Update() that leaves the menu open must store the snapshot first; otherwise one press would
// count again in the next update.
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
    // The counter has three states: 0 for a key let go, above 0 for the number of updates it has
    // been down, and -1 for a key that is held but ignored. Only letting go, above, leads out of
    // -1.
    if (*held < 0) return false;
    if (*held == 0 && lastKeys_.IsDown(key)) {
        *held = -1;
        return false;
    }
    ++*held;
    // With a wait of 10 and a repeat of 3, a held key acts on updates 1, 13, 16, 19 and so on.
    return *held == 1 || (*held > kRepeatAfter && (*held - kRepeatAfter) % kRepeatEvery == 0);
}

// The one source for the order of the top screen. Lines(), LineCount(), LineAt(), Choose() and
// Back() all go through it, so chosen_ is a place in this list and not a TopLine value. The list
// grows or shrinks by a line when the board's address is set or cleared.
std::vector<int32_t> MenuScene::TopItems() const {
    // The ways to play a course of another's choosing come after the settings, so that the
    // lines above them and below them keep their places.
    std::vector<int32_t> items = {kPlay, kRuns, kOptions, kDaily, kRace, kKeys};
    // The board's line only where a board is named (settings.cfg's leaderboard=, --leaderboard).
    if (!settings_.leaderboard.empty()) items.push_back(kBoard);
    items.push_back(kQuit);
    return items;
}

// The distance between two lines of the current screen in pixels. Drawing and hit testing both use
// it, so a click lands on the line that is seen.
int32_t MenuScene::Step() const {
    if (screen_ == Screen::Keys) return MenuFont::kLineHeight - 2;
    if (screen_ == Screen::Top) return MenuFont::kLineHeight + 2;
    return MenuFont::kLineHeight + 4;
}

// Under the logo where the lines fit there, higher where more of them would reach the hint.
int32_t MenuScene::TopMenuTop() const {
    const int32_t lines = static_cast<int32_t>(TopItems().size());
    // The spacing repeats what Step() gives for the top screen and must change with it. The lines
    // have to end by 320, which is kHintY less 12: were the spacing 20, eight lines would need 160
    // pixels and the list would start at 160 instead of 176.
    return std::min(kTopMenuTop, kHintY - 12 - lines * (MenuFont::kLineHeight + 2));
}

// The key card is shown whole, however many lines it has; the other lists show a window of ten
// rows.
int32_t MenuScene::Shown() const { return screen_ == Screen::Keys ? static_cast<int32_t>(Lines().size()) : kRowsShown; }

// Maps a point to an index into the current list, or -1 where there is no line. The top screen
// does not scroll, so its index is counted from the first line; elsewhere top_ is added for the
// lines scrolled out above.
int32_t MenuScene::LineAt(int32_t x, int32_t y) const {
    if (screen_ == Screen::Keys) return -1;  // the card has nothing to choose
    if (screen_ == Screen::Top) {
        const int32_t menuTop = TopMenuTop();
        if (x < kTopLeft || x >= kTopLeft + kTopWidth || y < menuTop) return -1;
        const int32_t line = (y - menuTop) / Step();
        return line < static_cast<int32_t>(TopItems().size()) ? line : -1;
    }
    // The same width as the panel DrawOverlay() paints: from 18 up to, but not including, 458.
    if (x < kLeft - 16 || x >= kRight + 26 || y < kListTop) return -1;
    const int32_t line = top_ + (y - kListTop) / Step();
    // The first test stops a point below the last visible row from choosing a line that is
    // scrolled out of sight.
    return line < top_ + Shown() && line < LineCount() ? line : -1;
}

// How many lines can be chosen, which is not the number drawn: the key card and the two text
// screens draw text but count 0, and that switches off the arrows, the wheel and the hit test
// there.
int32_t MenuScene::LineCount() const {
    switch (screen_) {
        case Screen::Top:
            return static_cast<int32_t>(TopItems().size());
        case Screen::Board:
            return kBoardFirstRun + static_cast<int32_t>(board_.size());
        case Screen::Name:
        case Screen::Address:
            return 0;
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
    // Once a result other than kStay is given it is final. Later updates repeat it without reading
    // keys or replies, so a request cannot be replaced before the shell acts on it.
    if (done_ != scene::kStay) return done_;
    scene::SceneResult result = scene::kStay;
    platform::HttpReply reply;
    // A daily reply is handled whichever screen is showing. For the board, Take() comes before the
    // test of the screen, so a reply that arrives after the player has left is taken and dropped.
    // The name screen counts as the board's, since Back() returns from it without asking again.
    if (fetchingDaily_ && fetch_.Take(&reply)) {
        done_ = DailyAnswer(reply);
        if (done_ != scene::kStay) return done_;
    } else if (fetch_.Take(&reply) && (screen_ == Screen::Board || screen_ == Screen::Name)) {
        done_ = BoardAnswer(reply);
        if (done_ != scene::kStay) return done_;
    }
    if (screen_ == Screen::Name || screen_ == Screen::Address) {
        scene::KeySnapshot pressed;
        for (int key = 0; key < 256; ++key) {
            // The entry gets the keys that went down in this update apart from the full snapshot
            // of what is held.
            if (Pressed(keys, key)) pressed.Press(key);
        }
        NameEntry::State state = name_.Update(pressed, keys);
        const platform::Pointer pointer = host_ != nullptr ? host_->TakePointer() : platform::Pointer{};
        // A click takes the place of whatever the keys gave in this update.
        if (pointer.over && pointer.clicks > 0) state = name_.Pick(name_.CellAt(pointer.x, pointer.y, kNameTop));
        // This branch returns before the common end of Update(), so it stores the snapshot itself.
        lastKeys_ = keys;
        if (state == NameEntry::State::Cancelled) Back();
        if (state == NameEntry::State::Done && screen_ == Screen::Address) {
            // Only the scheme left: no board.
            const std::string& text = name_.Name();
            // Text without "://" counts as no address too, so emptying the field also takes the
            // board away. Other text must pass ParseLeaderboard(), which supplies the address that
            // is saved; if it refuses, the screen stays open with the text as typed.
            const bool none = text == "http://" || text == "https://" || text.find("://") == std::string::npos;
            std::string url;
            if (none || ParseLeaderboard(text, &url)) {
                Settings next = settings_;
                next.leaderboard = none ? "" : url;
                Change(next);
                Back();
                // Set after Back(), which clears message_.
                message_ = none ? "No board: nothing is sent" : "The menu's Board line shows it";
            } else {
                message_ = "An address is http://... or https://...";
            }
        } else if (state == NameEntry::State::Done) {
            std::string name;
            // The cleaned name is what gets saved and shown, not the text as typed. A name that is
            // refused leaves the entry open.
            if (parse::CleanPlayerName(name_.Name(), &name)) {
                Settings next = settings_;
                next.playerName = name;
                Change(next);
                Back();
                message_ = "Your record runs go to the board as " + name;
            }
        }
        return scene::kStay;
    }
    if (binding_ != 0) {
        // The first key that goes down, other than the Up and Down a bound key also gives.
        int key = 0;
        for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
            const int code = platform::keys::kKeyRows[i].virtualKey;
            if (!Pressed(keys, code)) continue;
            // When several keys go down in one update, an arrow gives way to a key that is neither
            // Up nor Down, whichever the table lists first; otherwise the earlier row wins.
            if (key == 0 || key == vk::Up || key == vk::Down) key = code;
        }
        // Tested before the found key, so Escape cancels even when another key goes down with it,
        // and can itself not be bound.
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
    // The mouse or a finger: a line under it as it moves is chosen, a click on it is Enter, a
    // click on the line of hints at the foot is Escape, the wheel is Up and Down.
    const platform::Pointer pointer = host_ != nullptr ? host_->TakePointer() : platform::Pointer{};
    const int32_t under = pointer.over ? LineAt(pointer.x, pointer.y) : -1;
    // A pointer at rest chooses nothing, which lets the arrows move away from the line beneath it.
    // While it is off the picture the stored place is -1, so its return counts as a move.
    const bool moved = pointer.over && (pointer.x != pointerX_ || pointer.y != pointerY_);
    pointerX_ = pointer.over ? pointer.x : -1;
    pointerY_ = pointer.over ? pointer.y : -1;
    if (under >= 0 && (moved || pointer.clicks > 0)) chosen_ = under;
    // The strip starts at 328, the same height at which DrawOverlay() darkens the foot of the
    // screen.
    const bool clickedHint = pointer.clicks > 0 && under < 0 && pointer.y >= kHintY - 4;
    // Back is decided first and shuts out choosing, so Escape and Enter pressed together only go
    // back.
    const bool back = Pressed(keys, vk::Escape) || Pressed(keys, vk::Back) || Pressed(keys, vk::GamepadB) || clickedHint;
    const bool choose =
        !back && (Pressed(keys, vk::Return) || Pressed(keys, vk::Space) || (pointer.clicks > 0 && under >= 0));
    const int32_t count = LineCount();
    if (pointer.wheel != 0 && count > 0 && screen_ != Screen::Keys) {
        // The wheel stops at the ends of the list, where the arrows wrap round. A positive wheel
        // value moves up.
        chosen_ = std::max(0, std::min(count - 1, chosen_ - pointer.wheel));
    }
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
        if (screen_ == Screen::Board && (left || right)) {
            // Adding 2 modulo 3 is one step back: from "all" at 0, Left gives 2, "day", and Right
            // gives 1, "week".
            period_ = (period_ + (left ? 2 : 1)) % 3;
            AskBoard();
        }
        if (screen_ == Screen::Runs && (left || right || Pressed(keys, vk::Tab))) {
            // With two orders, Left, Right and Tab all do the same. OpenRuns() then reads the
            // shelf again in the new order and returns to the first line, as the old place would
            // now be another run.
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

// Acts on the chosen line of the current screen. A move to another screen, or a request sent,
// gives kStay; another result ends the menu through done_. What the shell needs for that result
// must be in shell_ before it is returned.
scene::SceneResult MenuScene::Choose() {
    message_.clear();
    switch (screen_) {
        case Screen::Top:
            switch (TopItems()[chosen_]) {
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
                case kDaily:
                    return ChooseDaily();
                case kRace:
                    // Asked here so that the menu stays open with a reason, since kRaceBest would
                    // leave it with no run to race.
                    if (shell_.shelf == nullptr || shell_.shelf->BestRun().empty()) {
                        message_ = "No record run yet: set one to race it";
                        return scene::kStay;
                    }
                    return kRaceBest;
                case kBoard:
                    screen_ = Screen::Board;
                    chosen_ = top_ = 0;
                    AskBoard();
                    return scene::kStay;
                case kQuit:
                    if (host_ != nullptr) host_->Quit();
                    return scene::kStay;
                default:
                    break;
            }
            // Reached by the cases that break, Options and Keys. Runs and the board reset the
            // place themselves and return earlier.
            chosen_ = top_ = 0;
            return scene::kStay;
        case Screen::Runs: {
            if (runs_.empty()) return scene::kStay;
            std::string bytes;
            std::string why;
            // The file is read only now, so a run that has vanished or become unreadable since the
            // list was made is reported here and the menu stays open.
            if (!ReadReplayFile(runs_[chosen_].path, &bytes, &why)) {
                message_ = "That run cannot be read: " + why.substr(0, 20);
                return scene::kStay;
            }
            shell_.chosenRun = bytes;
            return kWatchChosen;
        }
        case Screen::Options:
            if (chosen_ == kBoardAddress) {
                screen_ = Screen::Address;
                name_ = NameEntry(settings_.leaderboard.empty() ? "http://" : settings_.leaderboard, kAddressLetters);
            } else if (chosen_ == kKeyUp || chosen_ == kKeyDown) {
                // Stored one higher than the option, so that 0 can mean that no key is being
                // bound. Bind(), OptionValue() and Hint() rely on this.
                binding_ = chosen_ + 1;
                message_ = std::string("Press the new key for ") + (chosen_ == kKeyUp ? "Up" : "Down");
            } else {
                Step(0);
            }
            return scene::kStay;
        case Screen::Keys:
        case Screen::Name:
        case Screen::Address:
            return scene::kStay;
        case Screen::Board:
            if (chosen_ == 0) {
                screen_ = Screen::Name;
                name_ = NameEntry(settings_.playerName);
            } else if (chosen_ == 1) {
                // Taking part is having a name: without one nothing is sent.
                Settings next = settings_;
                next.playerName.clear();
                Change(next);
                message_ = "Your runs are no longer sent";
            } else if (!fetch_.Busy()) {
                fetchingRun_ = true;
                message_ = "Fetching the run...";
                fetch_.Start(ReplayUrl(settings_.leaderboard, board_[chosen_ - kBoardFirstRun].id));
            }
            return scene::kStay;
    }
    return scene::kStay;
}

// Today's course. With ghost=board the day's best on the board flies beside it: its line of
// the day's board, then its replay, asked for first; any failure falls back on the player's
// own best of the day, and says so for the moment the menu still shows.
scene::SceneResult MenuScene::ChooseDaily() {
    // Cleared before any way out, so that a ghost fetched for an earlier daily run cannot fly in
    // this one.
    shell_.boardGhost.clear();
    if (settings_.ghost != GhostChoice::Board || settings_.leaderboard.empty()) return kDailyRun;
    fetchingDaily_ = true;
    // 0 means that the day's list is awaited. DailyAnswer() stores the run's id here when it asks
    // for the replay, and so tells the two replies apart.
    dailyRunId_ = 0;
    message_ = "Asking the board for the day's best...";
    // One line is enough, as only the day's best is wanted. The date comes from shell_.today, so
    // the ghost belongs to the same day as the course.
    fetch_.Start(DailyUrl(settings_.leaderboard, 1, replay::FormatDate(replay::DateOfDay(shell_.today))));
    return scene::kStay;
}

// Called once for each of the two replies. The first gives the id of the best run and starts the
// second request; the second gives the replay. Each way that returns kDailyRun clears
// fetchingDaily_ first, and a failure leaves boardGhost empty, so trouble with the board does not
// keep the player from the game.
scene::SceneResult MenuScene::DailyAnswer(const platform::HttpReply& reply) {
    if (reply.status != 200) {
        fetchingDaily_ = false;
        return kDailyRun;
    }
    if (dailyRunId_ == 0) {
        std::vector<BoardRun> runs;
        std::string why;
        if (!ParseTop(reply.body, &runs, &why) || runs.empty()) {
            fetchingDaily_ = false;
            return kDailyRun;
        }
        dailyRunId_ = runs[0].id;
        fetch_.Start(ReplayUrl(settings_.leaderboard, dailyRunId_));
        return scene::kStay;
    }
    fetchingDaily_ = false;
    replay::Replay run;
    std::string why;
    // Decoded only to test it: the shell is given the bytes as received, and the decoded run is
    // dropped.
    if (replay::Decode(reply.body, &run, &why)) shell_.boardGhost = reply.body;
    return kDailyRun;
}

// Starts the list afresh for the current period. The old runs go at once, so they are not shown
// under the new heading, and fetchingRun_ is reset so that the reply is read as a list even if a
// replay was asked for before.
void MenuScene::AskBoard() {
    board_.clear();
    fetchingRun_ = false;
    message_ = "Asking the board...";
    fetch_.Start(TopUrl(settings_.leaderboard, 10, kPeriods[period_]));
}

scene::SceneResult MenuScene::BoardAnswer(const platform::HttpReply& reply) {
    // Read and cleared before the status is looked at, so that a failed replay request does not
    // make the next list be taken for a replay.
    const bool run = fetchingRun_;
    fetchingRun_ = false;
    if (reply.status != 200) {
        // A status of 0 means that no HTTP answer came, and the reason is then in reply.error;
        // otherwise the board's own status is shown.
        message_ = reply.status == 0 ? "No answer: " + reply.error.substr(0, 24)
                                     : "The board answered " + std::to_string(reply.status);
        return scene::kStay;
    }
    if (run) {
        replay::Replay replay;
        std::string why;
        if (!replay::Decode(reply.body, &replay, &why)) {
            message_ = "That run is no replay: " + why.substr(0, 20);
            return scene::kStay;
        }
        // The bytes are handed on as received, the same form in which Choose() passes a run read
        // from the shelf.
        shell_.chosenRun = reply.body;
        return kWatchChosen;
    }
    std::string why;
    if (!ParseTop(reply.body, &board_, &why)) {
        message_ = "The board's answer is no board";
        return scene::kStay;
    }
    message_ = board_.empty() ? "No runs on the board yet" : "";
    return scene::kStay;
}

// Goes up one level: from the name to the board, from the address to the options, and from the
// other screens to the top. Update() does not call it on the top screen, where going back closes
// the menu. It clears message_, so callers set their own message afterwards.
void MenuScene::Back() {
    const Screen was = screen_;
    message_.clear();
    top_ = 0;
    if (was == Screen::Name) {
        screen_ = Screen::Board;
        chosen_ = 0;
        return;
    }
    if (was == Screen::Address) {
        screen_ = Screen::Options;
        chosen_ = kBoardAddress;
        // Makes the address the last of the ten visible rows, so it is in sight as soon as the
        // options show again.
        top_ = kBoardAddress - kRowsShown + 1;
        return;
    }
    screen_ = Screen::Top;
    const int32_t item = was == Screen::Runs ? kRuns : was == Screen::Options ? kOptions : was == Screen::Keys ? kKeys : kBoard;
    const std::vector<int32_t> items = TopItems();
    // Chooses the line that led to the screen just left. If that line is no longer in the list,
    // find() gives the end, whose index equals the size, and the remainder turns it into 0.
    chosen_ = static_cast<int32_t>(std::find(items.begin(), items.end(), item) - items.begin()) % static_cast<int32_t>(items.size());
}

// Without a shelf the list is empty, which the screen reports as no runs kept. The place is reset
// because the entries may have changed.
void MenuScene::OpenRuns() {
    runs_ = shell_.shelf != nullptr ? KeptRuns(shell_.shelf->Directory(), order_) : std::vector<KeptRun>();
    chosen_ = top_ = 0;
}

// direction 0 is Enter's: a switch flips, a number steps up and wraps round.
void MenuScene::Step(int32_t direction) {
    Settings next = settings_;
    const int32_t up = direction == 0 ? 1 : direction;
    // Enter wraps where the arrows stop. With a volume of 95, Right gives 100 and stays there,
    // while Enter finds 105 above the limit and gives 0; from 90 Enter still reaches 100.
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
            // 0 is a value of its own here, shown as "auto", so the range holds it beside the
            // scales 1 to 8.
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
            // CheckControls() answers with an empty string when the bindings agree. Returning here
            // skips Change(), so the refused switch leaves settings_ as it was.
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
        case kGhost: {
            // Round the three: mine, the board's, none (Left goes the other way).
            const int32_t steps = direction < 0 ? 2 : 1;
            // The cast needs GhostChoice to have exactly the values 0 to 2. Left adds 2, which
            // modulo 3 is one step back.
            next.ghost = static_cast<GhostChoice>((static_cast<int32_t>(next.ghost) + steps) % 3);
            if (next.ghost == GhostChoice::Board && next.leaderboard.empty()) message_ = "The board's ghost needs a board";
            break;
        }
        case kReset:
            // Left and Right must not reset everything by accident; this line answers to Enter
            // alone.
            if (direction != 0) return;
            // What is not copied back below returns to its default, the key bindings included.
            next = Settings{};
            // Where the settings live and who the board knows are no options of this menu.
            next.leaderboard = settings_.leaderboard;
            next.playerName = settings_.playerName;
            next.renderer = settings_.renderer;
            next.fullscreen = settings_.fullscreen;
            message_ = "Back to the defaults";
            break;
        // Left and Right on the key and address lines end here and change nothing; Choose() opens
        // those on Enter.
        default:
            return;
    }
    Change(next);
}

// Tries the key on a copy of the controls, and only a set that passes each test is saved. On a
// refusal binding_ stays set, so the menu goes on waiting for another key or Escape. The new key
// replaces the whole list for that direction, so several bound keys become one.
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
        // The second check, with the practice keys off, finds the cause of the refusal. If the
        // controls pass now, the practice keys were in the way and can be turned off; if not, the
        // message names another use of the key.
        Controls withoutPractice = next;
        withoutPractice.practiceKeys = false;
        message_ = CheckControls(withoutPractice).empty() ? name + " is a practice key: turn them off first"
                                                          : name + " is for " + ShellUse(key) + ": press another";
        return;
    }
    Settings changed = settings_;
    changed.controls = next;
    // Cleared before Change() so that the menu is out of binding mode and the line shows the key
    // instead of "?".
    binding_ = 0;
    message_.clear();
    Change(changed);
}

// The one way by which an edit takes effect. The settings are read back from the host, so the menu
// shows what the host holds and not what was asked for. The shell's fields are then worked out
// again from them; a setting that affects new games has to be carried over here as well.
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
    // Copied before the next line overwrites the conditions, because the daily flag and its day
    // are to outlive a change of settings.
    const RunConditions was = shell_.conditions;
    shell_.conditions = ConditionsOf(settings_);
    shell_.conditions.daily = was.daily;  // --daily holds for the run
    shell_.conditions.day = was.day;
    shell_.dailyGhost = settings_.ghost;
}

std::string MenuScene::OptionText(int32_t option) const {
    // In the order of the option values that index it. An option added without a name would leave
    // a null pointer at the end, and making a std::string from that is undefined.
    static const char* const kNames[kOptionCount] = {
        "Volume", "Music volume", "Mute", "Mute when away", "Pause when away", "Window scale", "Fullscreen",
        "Speed", "One button", "Practice keys", "Attract mode", "Up", "Down", "Daily ghost", "Board", "Reset to defaults"};
    return kNames[option];
}

// The value as shown beside the option's name. An empty string means that the option has none, as
// with the reset, and Lines() then leaves out the colon.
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
        case kGhost:
            return settings_.ghost == GhostChoice::Mine ? "my best" : settings_.ghost == GhostChoice::Board ? "the board's" : "none";
        case kKeyUp:
            return binding_ == kKeyUp + 1 ? "?" : FormatKeyList(settings_.controls.up);
        case kKeyDown:
            return binding_ == kKeyDown + 1 ? "?" : FormatKeyList(settings_.controls.down);
        case kBoardAddress: {
            // The address without its scheme, its end where it is long.
            std::string shown = settings_.leaderboard.substr(settings_.leaderboard.find("://") == std::string::npos
                                                                  ? 0
                                                                  : settings_.leaderboard.find("://") + 3);
            // An address of 25 characters is cut to its last 18 behind two dots, 20 in all.
            if (shown.size() > 20) shown = ".." + shown.substr(shown.size() - 18);
            return shown.empty() ? "none" : platform::Escaped(shown);
        }
        default:
            return "";
    }
}

// One string for each row, in the order of the indexes that chosen_ and top_ use. For runs, kept
// or from the board, DrawOverlay() takes the number of rows from here but draws the columns from
// runs_ and board_, so each run must add exactly one line.
std::vector<std::string> MenuScene::Lines() const {
    std::vector<std::string> lines;
    switch (screen_) {
        case Screen::Top:
            for (const int32_t item : TopItems()) lines.push_back(kTopNames[item]);
            break;
        case Screen::Board:
            lines.push_back("Name: " + (settings_.playerName.empty() ? std::string("none, nothing sent") : settings_.playerName));
            lines.push_back(settings_.playerName.empty() ? "Enter a name to take part" : "Stop taking part");
            for (const BoardRun& run : board_) {
                lines.push_back(std::to_string(run.rank) + ". " + platform::Escaped(run.name) + "  " + std::to_string(run.score));
            }
            break;
        case Screen::Name:
        case Screen::Address:
            lines.push_back(name_.Name());
            break;
        case Screen::Runs:
            for (size_t i = 0; i < runs_.size(); ++i) {
                const KeptRun& run = runs_[i];
                // Ranks stand beside the first ten runs, and only in the order by score, since a
                // place in a list by date is no rank. DrawOverlay() repeats this condition for its
                // own column.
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
    // Comes before the screen's own hint, because Escape ends the binding and does not leave the
    // options.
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
        case Screen::Board:
            return chosen_ >= kBoardFirstRun ? "Enter: watch   Left/Right: when" : "Enter: choose   Left/Right: when";
        case Screen::Name:
            return "Type or pick   Escape: keep";
        case Screen::Address:
            return "Pick : and / here   Escape: keep";
    }
    return "";
}

// Restores the darkened picture taken as the menu opened. The raw copy needs equal sizes, so on a
// surface of another size nothing is painted.
void MenuScene::Draw() {
    if (services_.surface == nullptr) return;
    gfx::Bitmap& frame = *services_.surface;
    if (behind_.width == frame.width && behind_.height == frame.height) {
        std::copy(behind_.Data(), behind_.Data() + behind_.Size(), frame.Data());
    }
}

void MenuScene::DrawOverlay(gfx::Bitmap& frame) {
    const std::vector<std::string> lines = Lines();
    if (screen_ == Screen::Top) {
        // The title's logo stays in sight above the box.
        const int32_t step = Step();
        const int32_t count = static_cast<int32_t>(lines.size());
        const int32_t menuTop = TopMenuTop();
        Panel(frame, kTopLeft, menuTop - 10, kTopWidth, count * step + 16);
        for (int32_t i = 0; i < count; ++i) {
            font_.DrawCentred(frame, menuTop + i * step, lines[i], i == chosen_ ? TextStyle::Chosen : TextStyle::Plain);
        }
    } else {
        // Screens other than the top one darken the whole frame again, so the picture recedes
        // behind the longer lists.
        Dim(frame, 0, 0, frame.width, frame.height);
        const char* heading = screen_ == Screen::Runs
                                  ? (order_ == RunOrder::Newest ? "Runs, newest first" : "High scores, best first")
                                  : screen_ == Screen::Options ? "Options"
                                  : screen_ == Screen::Board   ? kPeriodNames[period_]
                                  : screen_ == Screen::Name    ? "Your name on the board"
                                  : screen_ == Screen::Address ? "The board's address"
                                                               : "Keys";
        font_.DrawCentred(frame, 12, heading, TextStyle::Chosen);
        // The text screens draw themselves through name_, with the same kNameTop that Update()
        // gives to CellAt(), so clicks match the letters as drawn. They have no list to paint and
        // return early.
        if (screen_ == Screen::Name || screen_ == Screen::Address) {
            Panel(frame, 60, kNameTop - 14, 360, 246);
            name_.Draw(frame, font_, kNameTop);
            Dim(frame, 0, kHintY - 4, frame.width, frame.height - kHintY + 4);
            if (!message_.empty()) font_.DrawCentred(frame, kMessageY, message_, TextStyle::Chosen);
            font_.DrawCentred(frame, kHintY, Hint(), TextStyle::Plain);
            return;
        }
        const int32_t shown = Shown();
        const int32_t step = Step();
        // The box is at least three rows high, which leaves room for the notice on the second row
        // when there are no runs, and at most as high as the rows shown.
        Panel(frame, kLeft - 16, kListTop - 8, kRight - kLeft + 32 + 10,
              std::min<int32_t>(shown, std::max<int32_t>(3, static_cast<int32_t>(lines.size()))) * step + 14);
        if (screen_ == Screen::Runs && runs_.empty()) font_.DrawCentred(frame, kListTop + step, "No runs kept yet", TextStyle::Plain);

        for (int32_t i = top_; i < static_cast<int32_t>(lines.size()) && i < top_ + shown; ++i) {
            const int32_t y = kListTop + (i - top_) * step;
            const TextStyle style = screen_ != Screen::Keys && i == chosen_ ? TextStyle::Chosen : TextStyle::Plain;
            const std::string& line = lines[i];
            // Splits a line into name and value at its first ": ". Runs and the board are kept
            // out: their rows have columns of their own, and the board's name line is drawn as one
            // piece.
            const size_t colon = screen_ == Screen::Runs || screen_ == Screen::Board ? std::string::npos : line.find(": ");
            if (screen_ == Screen::Board && i >= kBoardFirstRun) {
                // Rank, name and score in columns, as the runs.
                const BoardRun& run = board_[i - kBoardFirstRun];
                const std::string rank = std::to_string(run.rank) + ".";
                // Subtracting the width makes ranks end at x = 64, so "9." and "10." line up on
                // the right, with the names starting at 70.
                font_.Draw(frame, kLeft + 30 - font_.Width(rank), y, rank, style);
                font_.Draw(frame, kLeft + 36, y, platform::Escaped(run.name), style);
                const std::string score = std::to_string(run.score);
                font_.Draw(frame, kRight - font_.Width(score), y, score, style);
            } else if (screen_ == Screen::Runs) {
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
                // The 2 steps over the colon and the space after it.
                font_.Draw(frame, kKeysColumn, y, line.substr(colon + 2), TextStyle::Plain);
            } else {
                const std::string value = line.substr(colon + 2);
                font_.Draw(frame, kLeft, y, line.substr(0, colon), style);
                font_.Draw(frame, kRight - font_.Width(value), y, value, style);
            }
        }
        // The marks at the right edge show that lines are hidden above or below. The key card gets
        // neither, as Shown() covers its whole length.
        if (top_ > 0) font_.Draw(frame, kRight + 8, kListTop, "^", TextStyle::Plain);
        if (top_ + shown < static_cast<int32_t>(lines.size())) {
            font_.Draw(frame, kRight + 8, kListTop + (shown - 1) * step, "v", TextStyle::Plain);
        }
    }
    Dim(frame, 0, kHintY - 4, frame.width, frame.height - kHintY + 4);
    if (!message_.empty()) {
        // The legend for the marks shares its place with message_, so it gives way while there is
        // something to report.
        font_.DrawCentred(frame, kMessageY, message_, TextStyle::Chosen);
    } else if (screen_ == Screen::Runs && !runs_.empty()) {
        font_.DrawCentred(frame, kMessageY, "* record  P practice  1B one button", TextStyle::Plain);
    }
    font_.DrawCentred(frame, kHintY, Hint(), TextStyle::Plain);
}

}  // namespace app
