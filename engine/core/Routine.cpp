#include "engine/core/Routine.h"

#include <new>
#include <vector>

#include "engine/core/World.h"

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define HORDE_ROUTINE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDE_ROUTINE_POOL 0
#endif
#endif
#ifndef HORDE_ROUTINE_POOL
#define HORDE_ROUTINE_POOL 1  // off under AddressSanitizer, which should see every frame freed
#endif

thread_local bool poolGone = false;  // a frame freed after the pool (a World outliving the thread's end)

// Ended routines' frames by size. A frame joins its size's list only when a routine of that size
// ends, so each list holds at most as many as once ran at the same time. One per thread: each
// World runs on one thread.
class FramePool {
public:
    ~FramePool() {
        poolGone = true;
        for (Bucket& b : buckets)
            for (void* frame : b.frames) ::operator delete(frame);
    }
    void* Take(std::size_t size) {
        for (Bucket& b : buckets)
            if (b.size == size && !b.frames.empty()) {
                void* frame = b.frames.back();
                b.frames.pop_back();
                return frame;
            }
        return ::operator new(size);
    }
    void Give(void* frame, std::size_t size) noexcept {
        for (Bucket& b : buckets)
            if (b.size == size) return Keep(b, frame);
        try {
            buckets.push_back({size, {}});
        } catch (const std::bad_alloc&) {
            ::operator delete(frame);
            return;
        }
        Keep(buckets.back(), frame);
    }

private:
    struct Bucket {
        std::size_t size;
        std::vector<void*> frames;
    };
    static void Keep(Bucket& b, void* frame) noexcept {
        try {
            b.frames.push_back(frame);
        } catch (const std::bad_alloc&) {
            ::operator delete(frame);
        }
    }
    std::vector<Bucket> buckets;  // a handful of sizes: the game's routines
};

FramePool& Frames() {
    thread_local FramePool pool;
    return pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (!HORDE_ROUTINE_POOL || poolGone) return ::operator new(size);
    return Frames().Take(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!HORDE_ROUTINE_POOL || poolGone) return ::operator delete(frame);
    Frames().Give(frame, size);
}

void Wait::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.waiting = Routine::promise_type::Waiting::Time;
    p.resumeAt = p.world->Time().time + static_cast<double>(seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.waiting = Routine::promise_type::Waiting::Frame;
    p.resumeFrame = p.world->FrameNumber() + 1;
}

}  // namespace engine
