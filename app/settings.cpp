#include "app/settings.h"

#include <cstdio>

#include "app/whole_number.h"
#include "platform/platform.h"

namespace app {

namespace {

bool ParseFlag(const std::string& text, bool* value) {
    int32_t n = 0;
    if (!ParseWholeNumber(text, 0, 1, &n)) return false;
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
        std::string why;
        if (equals != std::string::npos) {
            if (key == "scale") good = ParseWholeNumber(value, 1, kMaxScale, &settings.scale);
            if (key == "fullscreen") good = ParseFlag(value, &settings.fullscreen);
            if (key == "pause_on_focus_loss") good = ParseFlag(value, &settings.pauseOnFocusLoss);
            if (key == "practice_keys") good = ParseFlag(value, &settings.controls.practiceKeys);
            if (key == "one_button") good = ParseFlag(value, &settings.controls.oneButton);
            if (key == "speed") good = ParseWholeNumber(value, kMinSpeed, kFullSpeed, &settings.speed);
            if (key == "up") good = ParseKeyList(value, &settings.controls.up, &why);
            if (key == "down") good = ParseKeyList(value, &settings.controls.down, &why);
        }
        if (!good) {
            *warnings += std::string(kSettingsFile) + " line " + std::to_string(lineNumber) +
                         " ignored: " + line.substr(0, 60) + (why.empty() ? "" : " (" + why + ")") + "\n";
        }
    }
    return settings;
}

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
