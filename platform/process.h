#pragma once

#include <cstdint>

// What a server asks of its process: as many descriptors as it may have (each connection is
// one), how many cores it may run on (its loop's threads), and names for its threads.
namespace platform {

// Raises the limit of open descriptors to the most the system allows; the limit now, or 0
// when there is none.
uint64_t RaiseDescriptorLimit();
// The cores this process may run on (taskset, a container's share), at least 1.
int UsableCores();
// The calling thread's name as top -H, ps -L and perf show it (at most 15 characters), so that
// an operator sees which of the server's threads is busy.
void NameThisThread(const char* name);

}  // namespace platform
