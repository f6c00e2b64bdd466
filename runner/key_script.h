#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace sim {

// From update `from` on (counted from 1), exactly `keys` (virtual-key codes) are held.
struct KeyStep {
    int64_t from = 1;
    std::vector<int> keys;
};

// The virtual-key code of a key name (the key table's rows that scripts accept, in capitals:
// UP DOWN LEFT RIGHT SPACE F1 F2, A-Z, 0-9), or -1.
int KeyCode(const std::string& name);

// The longest line a key script may have, in bytes.
constexpr size_t kMaxKeyLine = 4096;

// Reads a key script: one "N KEY..." per line, empty lines and lines starting with '#'
// skipped, N increasing from line to line. On a bad or overlong line returns false with a
// message that names `source` and the line.
bool ParseKeyScript(std::istream& in, const std::string& source, std::vector<KeyStep>* steps,
                    std::string* error);

}  // namespace sim
