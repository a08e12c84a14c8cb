#pragma once
// Bounds on what one load may build, so hostile or broken data is refused with a message
// instead of exhausting the stack, the memory or the clock. docs/architecture.md gives the
// reasons for each value ("Limits on loaded data").
#include <cstddef>

namespace engine {

// Deepest object hierarchy a load builds, counted from the root across nested templates. The
// deepest shipped rig is under 10; every recursive walk over a hierarchy (building, activation,
// transform updates, lookups, destruction) stays far inside the stack at this depth, even with
// the sanitizers' larger frames.
inline constexpr int kMaxHierarchyDepth = 256;
// Objects one load (a scene, or one copy of a template) may create, nested templates included:
// a thousand times the largest shipped scene, and a few hundred megabytes at most.
inline constexpr std::size_t kMaxObjectsPerLoad = 1'000'000;
// Templates nested inside templates; deeper nesting is taken for a template that contains itself.
inline constexpr int kMaxTemplateNesting = 16;

struct LoadLimits {
    int maxHierarchyDepth = kMaxHierarchyDepth;
    std::size_t maxObjects = kMaxObjectsPerLoad;  // lowered by tests to keep expansion cases small
};

}  // namespace engine
