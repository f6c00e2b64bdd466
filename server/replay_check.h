#pragma once

#include "server/verify_pool.h"

namespace server {

// Two hours of play at the rules' 30 updates a second: no run is re-played further.
constexpr uint32_t kMaxUpdates = 2 * 60 * 60 * 30;

// The game's own verifier, as the pool calls it.
Verifier ReplayVerifier();

}  // namespace server
