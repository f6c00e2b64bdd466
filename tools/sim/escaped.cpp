/*
 * Makes text printable byte by byte: a backslash is doubled, and bytes outside 0x20 to 0x7E become
 * hex escapes, so a newline reads \x0a.
 */
#include "tools/sim/escaped.h"

namespace sim {

std::string Escaped(const std::string& text) {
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

}  // namespace sim
