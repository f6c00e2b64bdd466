#include "app/settings.h"

#include <cstdio>

#include "platform/platform.h"

namespace app {

namespace {

bool ParseWhole(const std::string& text, int32_t low, int32_t high, int32_t* value) {
    if (text.empty() || text.size() > 3) return false;
    int32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

bool ParseFlag(const std::string& text, bool* value) {
    int32_t n = 0;
    if (!ParseWhole(text, 0, 1, &n)) return false;
    *value = n == 1;
    return true;
}

}  // namespace

Settings ParseSettings(const std::string& text, std::string* warnings) {
    Settings settings;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        bool good = false;
        if (equals != std::string::npos) {
            if (key == "scale") good = ParseWhole(value, 1, kMaxScale, &settings.scale);
            if (key == "fullscreen") good = ParseFlag(value, &settings.fullscreen);
            if (key == "pause_on_focus_loss") good = ParseFlag(value, &settings.pauseOnFocusLoss);
            if (key == "volume") good = ParseWhole(value, 0, 100, &settings.volume);
            if (key == "music_volume") good = ParseWhole(value, 0, 100, &settings.musicVolume);
            if (key == "mute") good = ParseFlag(value, &settings.mute);
            if (key == "mute_on_focus_loss") good = ParseFlag(value, &settings.muteOnFocusLoss);
        }
        if (!good) {
            *warnings += std::string(kSettingsFile) + " line " + std::to_string(lineNumber) +
                         " ignored: " + line.substr(0, 60) + "\n";
        }
    }
    return settings;
}

std::string FormatSettings(const Settings& settings) {
    std::string text;
    if (settings.scale > 0) text += "scale=" + std::to_string(settings.scale) + "\n";
    text += std::string("fullscreen=") + (settings.fullscreen ? "1" : "0") + "\n";
    text += std::string("pause_on_focus_loss=") + (settings.pauseOnFocusLoss ? "1" : "0") + "\n";
    text += "volume=" + std::to_string(settings.volume) + "\n";
    text += "music_volume=" + std::to_string(settings.musicVolume) + "\n";
    text += std::string("mute=") + (settings.mute ? "1" : "0") + "\n";
    text += std::string("mute_on_focus_loss=") + (settings.muteOnFocusLoss ? "1" : "0") + "\n";
    return text;
}

Settings LoadSettings(const std::string& directory) {
    std::string text;
    std::string why;
    // A settings file is a few lines; anything longer is not one.
    const std::string path = platform::JoinPath(directory, kSettingsFile);
    if (platform::ReadSmallFile(path, 4096, &text, &why) != platform::FileRead::Ok) return Settings{};
    std::string warnings;
    const Settings settings = ParseSettings(text, &warnings);
    size_t start = 0;
    while (start < warnings.size()) {
        const size_t end = warnings.find('\n', start);
        std::fprintf(stderr, "kippeldash: %s\n", warnings.substr(start, end - start).c_str());
        start = end + 1;
    }
    return settings;
}

void SaveSettings(const std::string& directory, const Settings& settings) {
    std::string why;
    if (!directory.empty() && !platform::MakeDirectories(directory, &why)) return;
    platform::ReplaceSmallFile(platform::JoinPath(directory, kSettingsFile), FormatSettings(settings), &why);
}

}  // namespace app
