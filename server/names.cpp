/*
 * Trims a name, then accepts it only if its length and characters pass; on failure the caller's
 * string is untouched.
 */
#include "server/names.h"

namespace server {

namespace {

bool Allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_' || c == '.';
}

}  // namespace

bool CleanName(const std::string& raw, std::string* name) {
    size_t first = raw.find_first_not_of(' ');
    // Empty or nothing but spaces.
    if (first == std::string::npos) return false;
    size_t last = raw.find_last_not_of(' ');
    std::string trimmed = raw.substr(first, last - first + 1);
    // Measured after trimming, so outer spaces do not count.
    if (trimmed.size() > kMaxNameLength) return false;
    for (char c : trimmed) {
        if (!Allowed(c)) return false;
    }
    *name = trimmed;
    return true;
}

}  // namespace server
