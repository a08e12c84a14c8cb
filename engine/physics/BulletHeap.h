#pragma once
// Bullet's heap for the whole process: size classes with free lists for the small blocks Bullet
// makes and frees over and over (a broadphase proxy and its tree nodes each time a weapon trigger
// switches on, a pair array's growth), and large blocks straight from the system. It is installed
// behind btAlignedAllocSetCustom before main, before any Bullet object exists, and serves every
// World on every thread.
//
// Each class keeps at most kFreeBytesPerClass of freed blocks for reuse and hands the rest back to
// the system, so beyond what Bullet holds the heap keeps at most that much a class. Blocks are
// aligned as malloc's are; Bullet's aligned allocations add their own padding on top.
#include <cstddef>

#include "engine/core/PoolUse.h"

namespace engine::bullet_heap {

inline constexpr std::size_t kLargestClass = 4096;             // bytes; larger blocks go to the system
inline constexpr std::size_t kFreeBytesPerClass = 256 * 1024;  // freed blocks a class keeps for reuse

// Under AddressSanitizer nothing is kept, so it sees every block Bullet frees.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kReusesBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kReusesBlocks = false;
#else
inline constexpr bool kReusesBlocks = true;
#endif
#else
inline constexpr bool kReusesBlocks = true;
#endif

// Puts this heap behind btAlignedAllocSetCustom, once; that is done before main. PhysicsWorld
// calls it as well, which links this file into every program that has one.
void Install();

void* Allocate(std::size_t size);
void Free(void* block);  // a block from Allocate, or null

// Called with its size each time a block comes from the system allocator (a class's free list
// empty, or a large block): the benchmarks count Bullet's heap allocations through it. Null for
// none; it must not allocate from this heap.
using SystemAllocationHook = void (*)(std::size_t bytes);
void SetSystemAllocationHook(SystemAllocationHook hook);

struct Totals {
    std::size_t requests = 0;           // Allocate's calls since the process started
    std::size_t systemAllocations = 0;  // blocks taken from the system since the process started
    std::size_t blocksInUse = 0;        // handed to Bullet and not yet freed, large ones included
    std::size_t blocksHeld = 0;         // freed and kept for reuse
    std::size_t bytesHeld = 0;          // the freed blocks' bytes, headers included
};
Totals Read();

// One entry per size class, blocks in use against blocks the class holds (in use and kept), and
// one for the large blocks.
void ReportPools(PoolReport& out);

// Hands every kept block back to the system.
void ReleaseHeld();

}  // namespace engine::bullet_heap
