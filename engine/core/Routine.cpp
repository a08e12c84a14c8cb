#include "engine/core/Routine.h"

#include "engine/core/World.h"

namespace engine {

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
