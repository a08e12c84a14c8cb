// Replaces the global allocation functions for the benchmark program only, to count them, and
// hooks Recast/Detour's allocators to count theirs apart. Bullet's go through the engine's own heap
// (engine/physics/BulletHeap.h), which is already behind Bullet's hook: what it takes from the
// system is counted through its own hook, so a block reused from a free list is not. The array,
// nothrow and sized forms of the C++ library all call the two operator new below, so they are
// counted too.
#include "Allocations.h"

#include "engine/physics/BulletHeap.h"

#include <DetourAlloc.h>
#include <RecastAlloc.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

enum class Heap : std::uint8_t { Ours, Bullet, Recast };
const char* HeapName(Heap h) {
    switch (h) {
        case Heap::Ours: return "ours";
        case Heap::Bullet: return "Bullet";
        case Heap::Recast: return "Recast/Detour";
    }
    return "?";
}

std::atomic<std::size_t> counts[3]{};

// --- Tracing: a fixed table of call stacks, so recording never allocates --------------------

constexpr int kDepth = 20;
constexpr std::size_t kSites = 4096;  // distinct stacks; more are counted as lost
struct Site {
    std::uint64_t hash = 0;
    std::size_t count = 0;
    Heap heap = Heap::Ours;
    int depth = 0;
    void* frames[kDepth]{};
};
std::array<Site, kSites> sites;
std::atomic<bool> tracing{false};
std::size_t lost = 0;
thread_local bool recording = false;

void Record(Heap heap) {
    if (!tracing.load(std::memory_order_relaxed) || recording) return;
    recording = true;
    void* frames[kDepth + 2];
    // Two frames are this function and the hook that called it.
    const int depth = std::max(0, backtrace(frames, kDepth + 2) - 2);
    std::uint64_t hash = 1469598103934665603ull ^ static_cast<std::uint64_t>(heap);
    for (int i = 0; i < depth; ++i) hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[i + 2])) * 1099511628211ull;
    hash |= 1;  // 0 marks a free slot
    for (std::size_t probe = 0, i = hash % kSites; probe < kSites; ++probe, i = (i + 1) % kSites) {
        Site& s = sites[i];
        if (s.hash == 0) {
            s.hash = hash;
            s.heap = heap;
            s.depth = depth;
            std::memcpy(s.frames, frames + 2, sizeof(void*) * static_cast<std::size_t>(depth));
        }
        if (s.hash == hash) {
            ++s.count;
            recording = false;
            return;
        }
    }
    ++lost;
    recording = false;
}

void Count(Heap heap) {
    counts[static_cast<int>(heap)].fetch_add(1, std::memory_order_relaxed);
    Record(heap);
}

void* RecastAlloc(std::size_t size, rcAllocHint) {
    Count(Heap::Recast);
    return std::malloc(size);
}
void* DetourAlloc(std::size_t size, dtAllocHint) {
    Count(Heap::Recast);
    return std::malloc(size);
}

// Before main, so every allocation the libraries make for the benchmarks goes through the hooks.
// What Recast allocated earlier came from malloc too, so freeing it with free is right.
[[maybe_unused]] const bool hooked = [] {
    engine::bullet_heap::SetSystemAllocationHook([](std::size_t) { Count(Heap::Bullet); });
    rcAllocSetCustom(RecastAlloc, std::free);
    dtAllocSetCustom(DetourAlloc, std::free);
    return true;
}();

// Function and source line of each return address, from addr2line, one run per module.
std::map<void*, std::string> Symbolize(const std::vector<void*>& addresses) {
    std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
    for (void* a : addresses) {
        Dl_info info{};
        if (dladdr(a, &info) == 0 || !info.dli_fname) continue;
        // A return address points past its call; one byte back lands inside it.
        const auto offset = reinterpret_cast<std::uintptr_t>(a) - 1 - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        byModule[info.dli_fname].push_back({a, offset});
    }
    std::map<void*, std::string> names;
    for (const auto& [module, entries] : byModule) {
        std::string command = "addr2line -C -f -s -e '" + module + "'";
        for (const auto& e : entries)
            command += " 0x" + [&] {
                char hex[32];
                std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(e.second));
                return std::string(hex);
            }();
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        char function[4096], line[1024];
        for (const auto& e : entries) {
            if (!std::fgets(function, sizeof function, pipe) || !std::fgets(line, sizeof line, pipe)) break;
            function[std::strcspn(function, "\n")] = 0;
            line[std::strcspn(line, "\n")] = 0;
            const char* base = std::strrchr(module.c_str(), '/');
            names[e.first] = std::string(function) + "  (" + line + ", " + (base ? base + 1 : module.c_str()) + ")";
        }
        pclose(pipe);
    }
    return names;
}

}  // namespace

namespace bench {

std::size_t AllocationCount() { return counts[0].load(std::memory_order_relaxed); }
std::size_t BulletAllocationCount() { return counts[1].load(std::memory_order_relaxed); }
std::size_t RecastAllocationCount() { return counts[2].load(std::memory_order_relaxed); }

void TraceAllocations(bool on) {
    if (on) {
        void* warm[1];
        backtrace(warm, 1);  // its first call loads the unwinder, which allocates
    }
    tracing.store(on, std::memory_order_relaxed);
}

void PrintAllocationTrace(std::FILE* out, int top, double frames) {
    const bool was = tracing.exchange(false);
    std::vector<const Site*> used;
    for (const Site& s : sites)
        if (s.hash != 0) used.push_back(&s);
    std::sort(used.begin(), used.end(), [](const Site* a, const Site* b) { return a->count > b->count; });
    if (used.size() > static_cast<std::size_t>(top)) used.resize(static_cast<std::size_t>(top));
    std::vector<void*> addresses;
    for (const Site* s : used) addresses.insert(addresses.end(), s->frames, s->frames + s->depth);
    const std::map<void*, std::string> names = Symbolize(addresses);
    std::fprintf(out, "allocation sites over %.0f frames (%zu stacks lost to a full table):\n", frames, lost);
    for (const Site* s : used) {
        std::fprintf(out, "\n%zu allocations (%.4f a frame), %s:\n", s->count, static_cast<double>(s->count) / frames,
                     HeapName(s->heap));
        for (int i = 0; i < s->depth; ++i) {
            auto name = names.find(s->frames[i]);
            std::fprintf(out, "  %s\n", name != names.end() ? name->second.c_str() : "?");
        }
    }
    tracing.store(was);
}

}  // namespace bench

void* operator new(std::size_t size) {
    Count(Heap::Ours);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t align) {
    Count(Heap::Ours);
    const auto alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
