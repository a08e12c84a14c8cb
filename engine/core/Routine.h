#pragma once
// Timed routines: coroutines on a behaviour that wait game time or a frame and resume.
//
//   engine::Routine Blink() { for (;;) { light.SetEnabled(!light.Enabled()); co_await engine::Wait(0.5f); } }
//   StartRoutine(Blink());
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/Coroutine.h"

namespace engine {

class World;

class Routine {
public:
    struct promise_type {
        enum class Waiting { Nothing, Time, Frame };
        Waiting waiting = Waiting::Nothing;
        double resumeAt = 0.0;          // game time, for Waiting::Time
        std::uint64_t resumeFrame = 0;  // frame number, for Waiting::Frame
        World* world = nullptr;         // set when started
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // Frames come from the ended routines' frames of the same size (Routine.cpp), so
        // starting the same routine again (a director pass, an attack) allocates nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    // Hands the coroutine to its scheduler.
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h) : handle(h) {}
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};

// co_await Wait(s): resume in the first frame at which s seconds of game time have passed.
struct Wait {
    explicit Wait(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
