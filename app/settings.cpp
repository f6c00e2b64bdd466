/*
 * Turns the text of settings.cfg into a Settings value and back, and loads and saves that file.
 * Load reads a bounded amount, hands it to ParseSettings, which starts from the defaults and lays
 * each good line over them, and then prints a shortened list of the complaints that came back.
 * Save goes the other way through FormatSettings and replaces the whole file. The two share
 * unreadable_, which a failed read sets and which turns later saves by the same object into
 * no-ops. Both halves must agree on spelling: what FormatSettings writes has to pass the checks in
 * ParseSettings on the next start.
 */
#include "app/settings.h"

#include <cstdio>
#include <set>

#include "parse/player_name.h"
#include "parse/whole_number.h"
#include "platform/common/escaped.h"
#include "platform/display.h"
#include "platform/files.h"

namespace app {

namespace {

// A file's complaints: the first three, then how many more there were.
constexpr int kLinesShown = 3;

bool ParseFlag(const std::string& text, bool* value) {
    int32_t n = 0;
    if (!parse::ParseWholeNumber(text, 0, 1, &n)) return false;
    *value = n == 1;
    return true;
}

}  // namespace

// *url is assigned after the last check, so a refused address leaves the earlier value standing.
bool ParseLeaderboard(const std::string& text, std::string* url) {
    if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) return false;
    if (text.size() > 200) return false;
    for (unsigned char c : text) {
        // Refuses spaces, control characters, DEL and non-ASCII bytes. With no line break
        // possible, the address fits on the single line FormatSettings gives it.
        if (c <= ' ' || c >= 0x7f) return false;
    }
    *url = text;
    return true;
}

bool ParseRenderer(const std::string& text, platform::Renderer* renderer) {
    // Matching against RendererName keeps each spelling in one place. A new renderer needs an
    // entry in this list as well as a case there, or its name would be written but not read back.
    for (const platform::Renderer r : {platform::Renderer::Auto, platform::Renderer::Software, platform::Renderer::Gpu}) {
        if (text == RendererName(r)) {
            *renderer = r;
            return true;
        }
    }
    return false;
}

const char* RendererName(platform::Renderer renderer) {
    switch (renderer) {
        case platform::Renderer::Software:
            return "software";
        case platform::Renderer::Gpu:
            return "gpu";
        // Auto leaves the switch for the final return, which also answers for a value outside the
        // enum.
        case platform::Renderer::Auto:
            break;
    }
    return "auto";
}

bool ParseGhostChoice(const std::string& text, GhostChoice* choice) {
    for (const GhostChoice c : {GhostChoice::Off, GhostChoice::Mine, GhostChoice::Board}) {
        if (text == GhostChoiceName(c)) {
            *choice = c;
            return true;
        }
    }
    return false;
}

const char* GhostChoiceName(GhostChoice choice) {
    switch (choice) {
        case GhostChoice::Off: return "off";
        case GhostChoice::Board: return "board";
        case GhostChoice::Mine: break;
    }
    return "mine";
}

// Adds to *warnings without clearing it. Where a key is given twice, the later good line wins:
// "scale=4" and then "scale=auto" ends as 0.
Settings ParseSettings(const std::string& text, std::string* warnings) {
    Settings settings;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text: for "mute=1" end is 6 and
        // start becomes 7, which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so the number in a warning matches the one an
        // editor shows.
        ++lineNumber;
        // Files with Windows line endings leave a '\r' here, which would otherwise become part of
        // the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Splits at the first '=', so an address may contain more of them. Nothing is trimmed:
        // "volume = 50" has the key "volume " and is reported as ignored.
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        bool good = false;
        std::string why;
        if (equals != std::string::npos) {
            // "auto" is stored as 0, which lies outside the range 1 to kMaxScale accepted for a
            // number.
            if (key == "scale" && value == "auto") {
                settings.scale = 0;
                good = true;
            } else if (key == "scale") {
                good = parse::ParseWholeNumber(value, 1, kMaxScale, &settings.scale);
            }
            // A key matches at most one of these tests, and an unknown key matches none, so good
            // stays false and the line is reported.
            if (key == "fullscreen") good = ParseFlag(value, &settings.fullscreen);
            if (key == "pause_on_focus_loss") good = ParseFlag(value, &settings.pauseOnFocusLoss);
            if (key == "practice_keys") good = ParseFlag(value, &settings.controls.practiceKeys);
            if (key == "one_button") good = ParseFlag(value, &settings.controls.oneButton);
            if (key == "speed") good = parse::ParseWholeNumber(value, kMinSpeed, replay::kFullSpeed, &settings.speed);
            if (key == "up") good = ParseKeyList(value, &settings.controls.up, &why);
            if (key == "down") good = ParseKeyList(value, &settings.controls.down, &why);
            if (key == "attract") good = ParseFlag(value, &settings.attract);
            if (key == "ghost") good = ParseGhostChoice(value, &settings.ghost);
            if (key == "leaderboard") good = ParseLeaderboard(value, &settings.leaderboard);
            if (key == "player_name") good = parse::CleanPlayerName(value, &settings.playerName);
            if (key == "renderer") good = ParseRenderer(value, &settings.renderer);
            if (key == "volume") good = parse::ParseWholeNumber(value, 0, 100, &settings.volume);
            if (key == "music_volume") good = parse::ParseWholeNumber(value, 0, 100, &settings.musicVolume);
            if (key == "mute") good = ParseFlag(value, &settings.mute);
            if (key == "mute_on_focus_loss") good = ParseFlag(value, &settings.muteOnFocusLoss);
        }
        if (!good) {
            *warnings += std::string(kSettingsFile) + " line " + std::to_string(lineNumber) +
                         " ignored: " + platform::Escaped(line.substr(0, 60)) + (why.empty() ? "" : " (" + why + ")") + "\n";
        }
    }
    return settings;
}

// Builds the text from Settings alone, so a save drops unknown lines from the file. Scale 0 and an
// empty address are left out because ParseSettings would refuse them as values.
std::string FormatSettings(const Settings& settings) {
    std::string text;
    if (settings.scale > 0) text += "scale=" + std::to_string(settings.scale) + "\n";
    text += std::string("fullscreen=") + (settings.fullscreen ? "1" : "0") + "\n";
    text += std::string("pause_on_focus_loss=") + (settings.pauseOnFocusLoss ? "1" : "0") + "\n";
    text += "up=" + FormatKeyList(settings.controls.up) + "\n";
    text += "down=" + FormatKeyList(settings.controls.down) + "\n";
    text += std::string("practice_keys=") + (settings.controls.practiceKeys ? "1" : "0") + "\n";
    text += std::string("one_button=") + (settings.controls.oneButton ? "1" : "0") + "\n";
    text += "speed=" + std::to_string(settings.speed) + "\n";
    if (!settings.attract) text += "attract=0\n";
    if (settings.ghost != GhostChoice::Mine) text += std::string("ghost=") + GhostChoiceName(settings.ghost) + "\n";
    if (!settings.leaderboard.empty()) text += "leaderboard=" + settings.leaderboard + "\n";
    if (!settings.playerName.empty()) text += "player_name=" + settings.playerName + "\n";
    if (settings.renderer != platform::Renderer::Auto) text += std::string("renderer=") + RendererName(settings.renderer) + "\n";
    text += "volume=" + std::to_string(settings.volume) + "\n";
    text += "music_volume=" + std::to_string(settings.musicVolume) + "\n";
    text += std::string("mute=") + (settings.mute ? "1" : "0") + "\n";
    text += std::string("mute_on_focus_loss=") + (settings.muteOnFocusLoss ? "1" : "0") + "\n";
    return text;
}

void SettingsFile::Say(const std::string& line) {
    // insert reports whether the text is new, so a repeated message is printed once per object,
    // while a different cause gets its own line.
    if (said_.insert(line).second) std::fprintf(stderr, "kippeldash: %s\n", platform::Escaped(line).c_str());
}

std::string SettingsFile::Path() const { return platform::JoinPath(directory_, kSettingsFile); }

Settings SettingsFile::Load() {
    // A settings file is a few lines; anything longer is not one.
    constexpr size_t kMaxBytes = 4096;
    std::string text;
    std::string why;
    const std::string path = Path();
    // Asking for one byte over the limit tells a file of exactly 4096 bytes from a longer one.
    switch (platform::ReadSmallFile(path, kMaxBytes + 1, &text, &why)) {
        case platform::FileRead::Missing:
            return Settings{};
        case platform::FileRead::Unreadable:
            // Nothing clears this flag again, so it holds for the life of the object. A missing
            // file does not set it, which lets Save create the first one.
            unreadable_ = true;
            Say(path + ": could not be read (" + why + "); the window starts as by default and the file is not "
                "saved over in this run");
            return Settings{};
        case platform::FileRead::Ok:
            break;
    }
    std::string warnings;
    const Settings settings = ParseSettings(text.substr(0, kMaxBytes), &warnings);
    if (text.size() > kMaxBytes) warnings += platform::Escaped(path) + ": only its first " + std::to_string(kMaxBytes) + " bytes are read\n";
    int lines = 0;
    // Each warning ends in '\n', so find succeeds on every pass. All are counted but three are
    // printed: five complaints give three lines and "2 more".
    for (size_t start = 0; start < warnings.size(); ++lines) {
        const size_t end = warnings.find('\n', start);
        if (lines < kLinesShown) std::fprintf(stderr, "kippeldash: %s\n", warnings.substr(start, end - start).c_str());
        start = end + 1;
    }
    if (lines > kLinesShown) {
        std::fprintf(stderr, "kippeldash: %s: %d more complaints left out\n", platform::Escaped(path).c_str(),
                     lines - kLinesShown);
    }
    return settings;
}

void SettingsFile::Save(const Settings& settings) {
    const std::string path = Path();
    if (unreadable_) return;  // the load has said so
    std::string why;
    // An empty directory_ means the current one and needs no making. The write is tried only once
    // the directory is there, so why holds the reason of the step that failed.
    if ((directory_.empty() || platform::MakeDirectories(directory_, &why)) &&
        platform::ReplaceSmallFile(path, FormatSettings(settings), &why)) {
        return;
    }
    Say(path + ": the settings were not saved: " + why);
}

}  // namespace app
