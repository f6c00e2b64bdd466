#pragma once

#include "platform/common/escaped.h"

namespace sim {

// The runner escapes what it quotes as the game does.
using platform::Escaped;

}  // namespace sim
