/*
 * Replaces the global allocation functions with ones over malloc and free, noting each new maximum
 * before the memory is requested, so failed requests count too.
 */
#include "tests/largest_allocation.h"

#include <cstdlib>
#include <new>

namespace testing_memory {
std::size_t largestAllocation = 0;
}  // namespace testing_memory

void* operator new(std::size_t size) {
    if (size > testing_memory::largestAllocation) testing_memory::largestAllocation = size;
    // malloc(0) may return null, which would throw here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
