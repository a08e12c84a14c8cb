#pragma once
// Heap allocations made through operator new since the program started, counted by the global
// allocation functions bench/Allocations.cpp replaces. Bullet and Recast allocate with malloc
// (btAlignedAlloc, rcAlloc) and are not seen here: this counts our code and the C++ library.
#include <cstddef>

namespace bench {

std::size_t AllocationCount();

}  // namespace bench
