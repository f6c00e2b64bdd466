#pragma once

#include <string>

namespace sim {

// Text from the command line or a file, fit for a message: bytes outside printable ASCII as
// \xHH, a backslash doubled.
std::string Escaped(const std::string& text);

}  // namespace sim
