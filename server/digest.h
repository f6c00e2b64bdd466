#pragma once

#include <string>

#include "replay/format.h"

namespace server {

// The 32 bytes of SHA-256 over the given bytes.
std::string Sha256(const std::string& bytes);

// What makes two posts one game, for the board's duplicate check: the SHA-256 of the rules
// version, the generator's state and the key runs of a replay that reads, so that the same
// game is one game whatever else its file says (its version text above all). Bytes that do
// not read as a replay are keyed by themselves; they never reach the board.
std::string GameKey(const std::string& bytes);
// The same key for a replay read already.
std::string GameKey(const replay::Replay& game);

}  // namespace server
