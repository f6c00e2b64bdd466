#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A runner's --data-dir of a test's own, and the files it leaves there.
namespace fixture {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A new directory under the temporary one, holding the settings.cfg given (none for "").
inline std::filesystem::path DataDir(const std::string& name, const std::string& settings) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("kd_" + name + "_XXXXXX")).string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    if (!settings.empty()) std::ofstream(dir / "settings.cfg") << settings;
    return dir;
}

}  // namespace fixture
