#pragma once

#include <string>

namespace platform {

// Text from outside (a file, a path, an argument) fit for a message line: bytes outside
// printable ASCII as \xHH and a backslash doubled, so that no escape sequence reaches the
// terminal and no newline or NUL splits or cuts the line.
inline std::string Escaped(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        }
    }
    return out;
}

}  // namespace platform
