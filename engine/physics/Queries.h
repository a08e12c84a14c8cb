#pragma once
// Results of physics queries: hits and counts written into caller-owned buffers.
#include "engine/math/Math.h"

namespace engine {

class Collider;
class Rigidbody;

// Whether a query sees trigger volumes.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    Vec3 point{0.0f};       // world space; for a cast that starts inside a collider, the cast's origin
    Vec3 normal{0.0f};      // surface normal at the hit; minus the direction for a start inside
    float distance = 0.0f;  // metres along the direction; 0 for a start inside
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body; null for a static collider
};

// How many entries a query wrote, and whether more were found than the buffer holds.
struct QueryCount {
    int count = 0;
    bool truncated = false;
};

}  // namespace engine
