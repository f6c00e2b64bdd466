#pragma once

#include <string>

namespace server {

// The 32 bytes of SHA-256 over the given bytes.
std::string Sha256(const std::string& bytes);

}  // namespace server
