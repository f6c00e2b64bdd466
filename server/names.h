#pragma once

#include <string>

// The names a run may be posted under: what the board shows, so kept to what reads plainly.
namespace server {

constexpr size_t kMaxNameLength = 16;

// Trims spaces at both ends; true with the result in *name when 1 to 16 characters of
// letters, digits, space and "-_." remain.
bool CleanName(const std::string& raw, std::string* name);

}  // namespace server
