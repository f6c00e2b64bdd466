#pragma once

#include <cstdint>
#include <string>

namespace parse {

// Every number the game, its runner and the server read (the command line, settings.cfg,
// key scripts, the runner's and the server's options, the board's query) is decimal digits
// alone, from low to high: no sign, no space, and no leading zero, so "016" is refused
// everywhere rather than taken as 16 in one place and refused in another (it may be a typo,
// or meant as octal). False for anything else.
bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value);
bool ParseWholeNumber(const std::string& text, int32_t low, int32_t high, int32_t* value);
bool ParseWholeNumber(const std::string& text, uint32_t low, uint32_t high, uint32_t* value);

}  // namespace parse
