#pragma once
// How full one of the engine's reusable buffers or fixed pools is. A steady game reaches a
// high-water mark in each and stays within it, so its frames allocate nothing; the benchmarks'
// soak reads these to show that they stop growing.
#include <cstddef>
#include <vector>

namespace engine {

struct PoolUse {
    const char* name;      // what the pool holds, for a report
    std::size_t used;      // elements in use now
    std::size_t capacity;  // elements it holds before it must allocate
};

using PoolReport = std::vector<PoolUse>;

}  // namespace engine
