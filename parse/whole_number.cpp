/*
 * Reads decimal text digit by digit in 64 bits; the 32-bit overloads pass their bounds to that
 * one, so the narrowing cast loses nothing.
 */
#include "parse/whole_number.h"

namespace parse {

bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    if (text.empty() || (text[0] == '0' && text.size() > 1)) return false;
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Tested before multiplying: with high 255 and n 25, a digit 5 passes (250 / 10 = 25) but
        // a 6 is refused (249 / 10 = 24).
        if (n > (high - digit) / 10) return false;  // past high, and never past INT64_MAX
        n = n * 10 + digit;
    }
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

bool ParseWholeNumber(const std::string& text, int32_t low, int32_t high, int32_t* value) {
    int64_t n = 0;
    if (!ParseWholeNumber(text, int64_t{low}, int64_t{high}, &n)) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

bool ParseWholeNumber(const std::string& text, uint32_t low, uint32_t high, uint32_t* value) {
    int64_t n = 0;
    if (!ParseWholeNumber(text, int64_t{low}, int64_t{high}, &n)) return false;
    *value = static_cast<uint32_t>(n);
    return true;
}

}  // namespace parse
