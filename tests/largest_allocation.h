#pragma once

#include <cstddef>

// The size of the largest single operator new since it was last set to 0, for tests that show
// something is refused before memory is taken for it. Linking this file into a test replaces
// the global operator new of that test program.
namespace testing_memory {
extern std::size_t largestAllocation;
}  // namespace testing_memory
