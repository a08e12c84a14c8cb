/*
 * Exercises the block allocator behind Bullet by calling it directly and once through
 * btAlignedAlloc. The tests share one process-wide heap, so counters are mostly compared with a
 * reading taken earlier in the same test. Blocks are filled by Fill and later checked by Intact
 * with the same size and seed, which turns an overlap into a visible mismatch. Whether freed
 * blocks are kept depends on kReusesBlocks, so expectations about reuse branch on it or skip.
 */
#include "engine/physics/BulletHeap.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

namespace heap = engine::bullet_heap;

// Null passes too, since 0 % alignment is 0, so callers assert that the pointer is not null first.
bool Aligned(const void* p, std::size_t alignment) { return reinterpret_cast<std::uintptr_t>(p) % alignment == 0; }

// Fills a block with a pattern of its own, so a block handed out twice, or overlapping another,
// shows as a pattern overwritten.
void Fill(void* p, std::size_t size, std::uint8_t seed) {
    auto* bytes = static_cast<std::uint8_t*>(p);
    // The sum is cut to a byte: seed 1 gives 1, 8, 15 and so on. Two different seeds differ at
    // every offset, so even a partial overwrite by another block shows.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
}
// Must use the same formula as Fill. A size of 0 is intact by definition.
bool Intact(const void* p, std::size_t size, std::uint8_t seed) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<std::uint8_t>(seed + i * 7)) return false;
    return true;
}

// Finds the class without knowing the size table: the pool whose `used` rises by one while a probe
// is out is the one serving `size`. The answer comes from the report taken before the probe, so a
// held block the probe borrows still counts. Another thread allocating meanwhile would spoil it,
// and 0 also means that no pool changed.
std::size_t HeldInClassOf(std::size_t size) {
    engine::PoolReport report;
    heap::ReportPools(report);
    void* probe = heap::Allocate(size);
    engine::PoolReport during;
    heap::ReportPools(during);
    heap::Free(probe);
    for (std::size_t i = 0; i < report.size(); ++i)
        if (during[i].used == report[i].used + 1) return report[i].capacity - report[i].used;
    return 0;
}

TEST(BulletHeap, BulletsOwnAllocationsGoThroughIt) {
    // Only the difference matters: a rise of exactly one shows that Bullet's call came here and
    // was not served elsewhere.
    const std::size_t before = heap::Read().requests;
    void* p = btAlignedAlloc(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p, 16));
    EXPECT_EQ(heap::Read().requests, before + 1);
    btAlignedFree(p);
}

TEST(BulletHeap, BlocksAreAlignedAndWholeAtEverySizeClassEdge) {
    struct Case {
        const char* what;
        std::size_t size;
    };
    const Case cases[] = {
        {"zero bytes", 0},
        {"one byte", 1},
        {"just under the first class", 15},
        {"the first class", 16},
        {"just over it", 17},
        {"the last 16-byte step", 128},
        {"just past it", 129},
        {"a middle class edge", 1024},
        {"just past that", 1025},
        {"the largest class", heap::kLargestClass},
        {"the first large block", heap::kLargestClass + 1},
        {"a large block", 1 << 20},
    };
    // Blocks stay live until the whole table is allocated; freeing each in turn could hand the
    // same memory out again and hide an overlap.
    std::vector<std::pair<void*, std::size_t>> live;
    std::uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* p = heap::Allocate(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned(p, alignof(std::max_align_t)));
        Fill(p, c.size, seed++);
        live.push_back({p, c.size});
    }
    // All held at once, none overlapping another.
    seed = 1;
    // Walks in allocation order with the seed restarted at 1, so each block meets the seed it was
    // filled with.
    for (const auto& [p, size] : live) {
        EXPECT_TRUE(Intact(p, size, seed++)) << size << " bytes";
        heap::Free(p);
    }
    heap::Free(nullptr);
    // A size the header would wrap round gives nothing, not a block shorter than asked for.
    EXPECT_EQ(heap::Allocate(SIZE_MAX - 4), nullptr);
}

TEST(BulletHeap, AFreedSmallBlockIsReusedAndALargeOneGoesBack) {
    if (!heap::kReusesBlocks) GTEST_SKIP() << "nothing is kept under AddressSanitizer";
    void* first = heap::Allocate(200);
    heap::Free(first);
    // Read after the free, so `first` is already among the held blocks and taking it again must
    // lower blocksHeld by one.
    const heap::Totals before = heap::Read();
    // Any size of the same class (193 to 224 bytes) takes the freed block, with no system call.
    void* again = heap::Allocate(193);
    EXPECT_EQ(again, first);
    EXPECT_EQ(heap::Read().systemAllocations, before.systemAllocations);
    EXPECT_EQ(heap::Read().blocksHeld, before.blocksHeld - 1);
    heap::Free(again);

    void* large = heap::Allocate(heap::kLargestClass + 1);
    heap::Free(large);
    const heap::Totals afterLarge = heap::Read();
    EXPECT_EQ(afterLarge.blocksHeld, before.blocksHeld);  // not kept
    void* large2 = heap::Allocate(heap::kLargestClass + 1);
    EXPECT_EQ(heap::Read().systemAllocations, afterLarge.systemAllocations + 1);
    heap::Free(large2);
}

TEST(BulletHeap, AClassKeepsNoMoreThanItsBoundAndReleaseHeldEmptiesIt) {
    constexpr std::size_t size = 96;
    // A kept block costs its size plus a header as large as the strictest alignment: with 16-byte
    // alignment, 96 + 16 = 112 bytes, and the bound is the class budget divided by that, rounded
    // down.
    const std::size_t bound = heap::kFreeBytesPerClass / (size + alignof(std::max_align_t));
    // Twice the bound, so half of the frees find the class full.
    std::vector<void*> blocks(bound * 2);
    for (void*& p : blocks) p = heap::Allocate(size);
    for (void* p : blocks) heap::Free(p);
    EXPECT_EQ(HeldInClassOf(size), heap::kReusesBlocks ? bound : 0);
    heap::ReleaseHeld();
    EXPECT_EQ(heap::Read().blocksHeld, 0u);
    EXPECT_EQ(heap::Read().bytesHeld, 0u);
}

TEST(BulletHeap, ThreadsAllocatingAndFreeingAtOnceNeverShareABlock) {
    const std::size_t inUse = heap::Read().blocksInUse;
    auto work = [](unsigned seed, bool* ok) {
        std::mt19937 random(seed);
        // Reaches past the largest class, so both pooled and large blocks are mixed in.
        std::uniform_int_distribution<std::size_t> size(1, heap::kLargestClass + 512);
        struct Block {
            void* p;
            std::size_t size;
            std::uint8_t seed;
        };
        std::vector<Block> held;
        for (int i = 0; i < 20000; ++i) {
            // Allocates on a coin toss while fewer than 64 blocks are held, and must allocate when
            // none are, since the other branch picks an index modulo held.size().
            if (held.size() < 64 && (held.empty() || random() % 2 == 0)) {
                const std::size_t bytes = size(random);
                // The first bytes are enough to see a block handed out twice.
                held.push_back(
                    {heap::Allocate(bytes), std::min<std::size_t>(bytes, 256), static_cast<std::uint8_t>(random())});
                Fill(held.back().p, held.back().size, held.back().seed);
            } else {
                const std::size_t at = random() % held.size();
                *ok = *ok && Intact(held[at].p, held[at].size, held[at].seed);
                heap::Free(held[at].p);
                // Order does not matter, so the last entry fills the gap.
                held[at] = held.back();
                held.pop_back();
            }
        }
        for (const Block& b : held) {
            *ok = *ok && Intact(b.p, b.size, b.seed);
            heap::Free(b.p);
        }
    };
    constexpr int kThreads = 8;
    // One flag per thread, read only after the joins, so the flags need no lock.
    bool ok[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        ok[t] = true;
        threads.emplace_back(work, 1000u + static_cast<unsigned>(t), &ok[t]);
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
    EXPECT_EQ(heap::Read().blocksInUse, inUse);
}

// googletest runs suites whose names end in DeathTest before the others, and runs the dying
// statement in a child process.
TEST(BulletHeapDeathTest, FreeingABlockItNeverMadeOrFreeingOneTwiceStopsThere) {
    // Zeroed bytes where a header would be: no class, no check word.
    alignas(std::max_align_t) static unsigned char fake[64]{};
    // Points one header's width into the array, so the header lookup lands on zeroed bytes that
    // belong to it.
    EXPECT_DEATH(heap::Free(fake + alignof(std::max_align_t)), "not allocated here");
    if (heap::kReusesBlocks) {
        EXPECT_DEATH(
            {
                void* p = heap::Allocate(64);
                heap::Free(p);
                heap::Free(p);
            },
            "freed twice");
    }
}

}  // namespace
