#pragma once

#include <cstddef>
#include <string>

// The names a player posts runs under, one rule for the game and the board: what the board
// shows, so kept to what reads plainly.
namespace parse {

constexpr size_t kMaxPlayerNameLength = 16;
// The rule in words, for the messages that refuse a name.
constexpr const char* kPlayerNameRule = "1 to 16 letters, digits, spaces and -_.";

// Trims spaces at both ends; true with the result in *name when 1 to 16 characters of
// letters, digits, space and "-_." remain; false leaves *name as it was.
bool CleanPlayerName(const std::string& raw, std::string* name);

}  // namespace parse
