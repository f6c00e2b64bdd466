/*
 * Accepts a player name by trimming its outer spaces, then checking the length and characters of
 * what is left.
 */
#include "parse/player_name.h"

namespace parse {

namespace {

bool Allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_' || c == '.';
}

}  // namespace

bool CleanPlayerName(const std::string& raw, std::string* name) {
    const size_t first = raw.find_first_not_of(' ');
    // Empty or all spaces; past here a last non-space is sure to exist.
    if (first == std::string::npos) return false;
    const size_t last = raw.find_last_not_of(' ');
    const std::string trimmed = raw.substr(first, last - first + 1);
    // Measured after trimming, so outer spaces do not count.
    if (trimmed.size() > kMaxPlayerNameLength) return false;
    for (const char c : trimmed) {
        if (!Allowed(c)) return false;
    }
    *name = trimmed;
    return true;
}

}  // namespace parse
