/*
 * Serves small requests from a free list per size class and larger ones through malloc, with a
 * header before the block that tells Free where it belongs. Allocate pops a kept block, or falls
 * through to FromSystem and Stamp; Free checks the header, then pushes the block on its class's
 * list or returns it to the system. Small-block counts sit under their class's lock and the rest
 * are atomics; Read and ReportPools gather both. The state is constant-initialized, so it is ready
 * when Installer hands Allocate and Free to Bullet during static initialization.
 */
#include "engine/physics/BulletHeap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace engine::bullet_heap {
namespace {

// 16-byte steps where Bullet's nodes and proxies fall (each with the 23 bytes its aligned
// allocation adds), coarser above.
constexpr std::array<std::size_t, 28> kClassSizes = {16,   32,   48,   64,   80,   96,   112,  128, 160, 192,
                                                     224,  256,  320,  384,  448,  512,  640,  768, 896, 1024,
                                                     1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};
static_assert(kClassSizes.back() == kLargestClass);
constexpr std::size_t kClasses = kClassSizes.size();
// One past the last class index, which is what ClassFor gets when lower_bound finds no class big
// enough.
constexpr std::uint32_t kLarge = kClasses;

// Before each block: its class, and a check word that catches a pointer this heap never made and
// a kept block freed again.
struct alignas(alignof(std::max_align_t)) Header {
    // Stays in place while a block is kept, so reuse only has to put the check word back.
    std::uint32_t sizeClass;
    std::uint32_t check;
};
// Unsigned arithmetic wraps, and the odd multiplier gives different classes different words, so a
// damaged sizeClass does not match the old check.
constexpr std::uint32_t CheckWord(std::uint32_t sizeClass) { return 0xb0773e5du ^ (sizeClass * 0x9e3779b9u); }
constexpr std::uint32_t KeptWord(std::uint32_t sizeClass) { return ~CheckWord(sizeClass); }

// Overlays the start of a kept block's own bytes, so the list costs no memory; even the 16-byte
// class has room for the pointer.
struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    // Guards every other field of the class; classes lock separately, so threads using different
    // sizes do not wait for each other.
    std::mutex lock;
    FreeBlock* free = nullptr;
    std::size_t held = 0;   // blocks on `free`
    std::size_t inUse = 0;  // blocks handed out
    std::size_t requests = 0;
};

constinit std::array<SizeClass, kClasses> classes{};
constinit std::atomic<std::size_t> largeInUse{0};
constinit std::atomic<std::size_t> largeRequests{0};
constinit std::atomic<std::size_t> systemAllocations{0};
// Stored with release and loaded with acquire, so a thread that sees the hook also sees what its
// setter wrote before installing it.
constinit std::atomic<SystemAllocationHook> hook{nullptr};

constexpr std::size_t BlockBytes(std::uint32_t c) { return sizeof(Header) + kClassSizes[c]; }
// Headers count towards the limit and the division rounds down: the 4096 class has 4112-byte
// blocks with a 16-byte header, so it keeps 262144 / 4112 = 63. A result of 0 makes Free return
// every block to the system.
constexpr std::size_t MaxHeld(std::uint32_t c) { return kReusesBlocks ? kFreeBytesPerClass / BlockBytes(c) : 0; }

// The pool report's names, made at compile time so reading them never allocates.
struct Names {
    // The longest name, "Bullet heap 4096 B", takes 18 characters; the zero fill behind it ends
    // the string.
    std::array<std::array<char, 24>, kClasses> text{};
};
constexpr Names MakeNames() {
    Names names;
    for (std::size_t c = 0; c < kClasses; ++c) {
        auto& out = names.text[c];
        std::size_t n = 0;
        for (const char ch : std::string_view{"Bullet heap "}) out[n++] = ch;
        char digits[8]{};
        std::size_t d = 0;
        // Digits come out lowest first, so 4096 is stored as 6, 9, 0, 4 and the next loop copies
        // it backwards.
        for (std::size_t v = kClassSizes[c]; v > 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
        while (d > 0) out[n++] = digits[--d];
        out[n++] = ' ';
        out[n++] = 'B';
    }
    return names;
}
constexpr Names kNames = MakeNames();

void* FromSystem(std::size_t bytes) {
    void* raw = std::malloc(bytes);
    if (!raw) return nullptr;
    systemAllocations.fetch_add(1, std::memory_order_relaxed);
    // Runs after malloc has succeeded, and bytes includes the header. Allocate holds no class lock
    // here, so a slow malloc or hook does not stall other users of the class.
    if (const SystemAllocationHook h = hook.load(std::memory_order_acquire)) h(bytes);
    return raw;
}

void* Stamp(void* raw, std::uint32_t sizeClass) {
    auto* header = static_cast<Header*>(raw);
    header->sizeClass = sizeClass;
    header->check = CheckWord(sizeClass);
    return header + 1;
}

std::uint32_t ClassFor(std::size_t size) {
    // Finds the first class at least as large as size: 100 goes to 112, 4096 to the last class,
    // 4097 to kLarge. A size of 0 gets the 16-byte class, so it still yields a real block.
    const auto at = std::lower_bound(kClassSizes.begin(), kClassSizes.end(), size);
    return static_cast<std::uint32_t>(at - kClassSizes.begin());  // kLarge past the last class
}

}  // namespace

void* Allocate(std::size_t size) {
    const std::uint32_t c = ClassFor(size);
    if (c == kLarge) {
        largeRequests.fetch_add(1, std::memory_order_relaxed);
        // Without this test the sum below would wrap for a huge size and malloc would return a
        // block far too small. The request has been counted even though it fails.
        if (size > SIZE_MAX - sizeof(Header)) return nullptr;
        void* raw = FromSystem(sizeof(Header) + size);
        if (!raw) return nullptr;
        largeInUse.fetch_add(1, std::memory_order_relaxed);
        return Stamp(raw, kLarge);
    }
    SizeClass& sc = classes[c];
    {
        const std::lock_guard guard(sc.lock);
        ++sc.requests;
        // Counted before the block exists, so the usual path takes the lock once; only a failed
        // malloc locks again to undo it.
        ++sc.inUse;
        if (FreeBlock* block = sc.free) {
            sc.free = block->next;
            --sc.held;
            // Back to the live word, or the next Free would take this block for one freed twice.
            reinterpret_cast<Header*>(block)[-1].check = CheckWord(c);
            return block;
        }
    }
    // Takes the full class size, not the requested size, so the block can later serve any request
    // of its class.
    void* raw = FromSystem(BlockBytes(c));
    if (!raw) {
        const std::lock_guard guard(sc.lock);
        --sc.inUse;
        return nullptr;
    }
    return Stamp(raw, c);
}

void Free(void* block) {
    if (!block) return;
    Header* header = static_cast<Header*>(block) - 1;
    const std::uint32_t c = header->sizeClass;
    // Either would corrupt the heap: stop here, where the fault is.
    if (c < kLarge && header->check == KeptWord(c)) {
        std::fprintf(stderr, "Bullet heap: %p freed twice\n", block);
        std::abort();
    }
    if (c > kLarge || header->check != CheckWord(c)) {
        std::fprintf(stderr, "Bullet heap: %p was not allocated here\n", block);
        std::abort();
    }
    if (c == kLarge) {
        largeInUse.fetch_sub(1, std::memory_order_relaxed);
        std::free(header);
        return;
    }
    SizeClass& sc = classes[c];
    {
        const std::lock_guard guard(sc.lock);
        --sc.inUse;
        if (sc.held < MaxHeld(c)) {
            header->check = KeptWord(c);
            auto* freed = static_cast<FreeBlock*>(block);
            // Pushed at the head, so the block freed last is the first reused.
            freed->next = sc.free;
            sc.free = freed;
            ++sc.held;
            return;
        }
    }
    // Reached when the class already holds its limit; the lock is released by now, so the system
    // call does not hold up the class.
    std::free(header);
}

void SetSystemAllocationHook(SystemAllocationHook h) { hook.store(h, std::memory_order_release); }

Totals Read() {
    Totals t;
    t.requests = largeRequests.load(std::memory_order_relaxed);
    t.systemAllocations = systemAllocations.load(std::memory_order_relaxed);
    t.blocksInUse = largeInUse.load(std::memory_order_relaxed);
    for (std::uint32_t c = 0; c < kClasses; ++c) {
        SizeClass& sc = classes[c];
        // Classes are locked one after another: the figures of one class agree with each other,
        // but the totals are no snapshot of a single moment while other threads allocate.
        const std::lock_guard guard(sc.lock);
        t.requests += sc.requests;
        t.blocksInUse += sc.inUse;
        t.blocksHeld += sc.held;
        t.bytesHeld += sc.held * BlockBytes(c);
    }
    return t;
}

void ReportPools(PoolReport& out) {
    for (std::uint32_t c = 0; c < kClasses; ++c) {
        SizeClass& sc = classes[c];
        const std::lock_guard guard(sc.lock);
        // The name points into kNames, which lives as long as the program, so the entry can keep
        // the pointer.
        out.push_back({kNames.text[c].data(), sc.inUse, sc.inUse + sc.held});
    }
    const std::size_t large = largeInUse.load(std::memory_order_relaxed);
    // Large blocks are never kept, so both figures are the same.
    out.push_back({"Bullet heap large blocks", large, large});
}

void ReleaseHeld() {
    for (SizeClass& sc : classes) {
        FreeBlock* list = nullptr;
        {
            // Detaches the whole list under the lock and frees it afterwards. Blocks freed
            // meanwhile start a new list and stay kept.
            const std::lock_guard guard(sc.lock);
            list = sc.free;
            sc.free = nullptr;
            sc.held = 0;
        }
        while (list) {
            // The link lives inside the block, so it has to be read before the block is freed.
            FreeBlock* next = list->next;
            std::free(reinterpret_cast<Header*>(list) - 1);
            list = next;
        }
    }
}

void Install() {
    // The static's initializer runs once even when threads race here; later calls do nothing.
    static const bool installed = [] {
        btAlignedAllocSetCustom(Allocate, Free);
        return true;
    }();
    (void)installed;
}

namespace {
// Ahead of every ordinary static constructor in the program, so no Bullet block is ever made by
// the default allocator and freed here (or the other way round).
struct Installer {
    Installer() { Install(); }
};
#if defined(__GNUC__) || defined(__clang__)
// Lower priorities are constructed first, and those up to 100 are reserved for the implementation,
// so this is the earliest a program may ask for.
__attribute__((init_priority(101)))
#endif
const Installer installer;
}  // namespace

}  // namespace engine::bullet_heap
