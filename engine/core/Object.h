#pragma once
// Base of everything a Ref can point at: scene objects and their components.
#include <cstdint>
#include <memory>

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // True once the destruction took effect (end of the frame it was requested in).
    bool IsDestroyed() const { return destroyed; }
    // True from the request until the end of that frame, and after.
    bool IsDestroyRequested() const { return destroyRequested || destroyed; }
    std::uint64_t InstanceId() const { return instanceId; }

private:
    friend class World;
    friend class GameObject;
    bool destroyed = false;
    bool destroyRequested = false;
    std::uint64_t instanceId = 0;
};

}  // namespace engine
