#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "app/controls.h"
#include "platform/display.h"
#include "replay/format.h"

// The player's window, sound and control choices, kept beside the record in "settings.cfg": key=value lines.
namespace app {

constexpr const char* kSettingsFile = "settings.cfg";
constexpr int32_t kMaxScale = 16;
// The pace of play in percent of 30 frames a second, up to full speed (replay::kFullSpeed,
// which the replays keep).
constexpr int32_t kMinSpeed = 50;

// Which ghost flies beside a daily run: none, the player's best of that day, or the day's best
// on the board (fetched as the run is chosen; the player's own where there is none).
enum class GhostChoice { Off, Mine, Board };

struct Settings {
    int32_t scale = 0;  // 0: chosen from the screen's size ("scale=auto", or no line)
    bool fullscreen = false;
    bool pauseOnFocusLoss = false;
    int32_t volume = 80;       // 0..100: effects, and the music at its share of it
    int32_t musicVolume = 60;  // 0..100
    bool mute = false;
    bool muteOnFocusLoss = true;  // silent while another window has the keyboard
    Controls controls;
    int32_t speed = replay::kFullSpeed;  // below full speed no game keeps a record
    bool attract = true;  // the record's run plays on a title left alone
    GhostChoice ghost = GhostChoice::Mine;  // ghost=off|mine|board
    platform::Renderer renderer = platform::Renderer::Auto;
    // A leaderboard to post record runs to: nothing is sent unless both are set.
    std::string leaderboard;  // http://... or https://...
    std::string playerName;
};

// "auto", "software" or "gpu", as settings.cfg and --renderer spell them.
bool ParseRenderer(const std::string& text, platform::Renderer* renderer);
const char* RendererName(platform::Renderer renderer);
// "off", "mine" or "board", as settings.cfg spells them.
bool ParseGhostChoice(const std::string& text, GhostChoice* choice);
const char* GhostChoiceName(GhostChoice choice);
// A leaderboard's root (http:// or https://, no spaces); false leaves *url as it was. The
// player's name is read by the board's own rule (parse/player_name.h).
bool ParseLeaderboard(const std::string& text, std::string* url);

// Reads the lines of a settings file over the defaults. A line that is not a known key with
// a good value is left out and named in *warnings, one line each.
Settings ParseSettings(const std::string& text, std::string* warnings);
std::string FormatSettings(const Settings& settings);

// settings.cfg in one directory ("" for the current one), and what this run has learnt of it.
// The shell owns one (StartUp hands it on) and copies it where it saves.
class SettingsFile {
public:
    explicit SettingsFile(std::string directory = "") : directory_(std::move(directory)) {}
    const std::string& Directory() const { return directory_; }
    std::string Path() const;
    // No file gives the defaults. Bad lines go to stderr, three at most and then how many
    // more. A file that is there but cannot be read gives the defaults too, says so once,
    // and is never saved over by this object.
    Settings Load();
    // Replaces the file so that a failed write leaves the last one whole, making the
    // directory first if need be. A failure says so on stderr, once per cause.
    void Save(const Settings& settings);

private:
    void Say(const std::string& line);
    std::string directory_;
    bool unreadable_ = false;  // saving over it could destroy choices a passing fault hid
    std::set<std::string> said_;
};

}  // namespace app
