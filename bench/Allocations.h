#pragma once
// Heap allocations made since the program started, counted by bench/Allocations.cpp: ours through
// the global operator new it replaces (our code and the C++ library, Bullet's and Detour's few
// plain `new`s included), Bullet's as the blocks its heap (engine/physics/BulletHeap.h, behind
// btAlignedAllocSetCustom) takes from the system, Recast/Detour's through their allocator hooks
// (rcAllocSetCustom, dtAllocSetCustom), each on a counter of its own.
//
// With tracing on, every counted allocation also records its call stack; PrintAllocationTrace
// lists the sites that allocated most, symbolized with addr2line. For finding sources, not for
// timing: a traced allocation costs a backtrace.
#include <cstddef>
#include <cstdio>

namespace bench {

std::size_t AllocationCount();        // operator new
std::size_t BulletAllocationCount();  // btAlignedAlloc's blocks that reached the system allocator
std::size_t RecastAllocationCount();  // rcAlloc and dtAlloc

void TraceAllocations(bool on);
// The `top` sites by count, each with its count divided by `frames` and its stack.
void PrintAllocationTrace(std::FILE* out, int top, double frames);

}  // namespace bench
