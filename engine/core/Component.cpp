/*
 * Gives components their error reports and their reach to the owner's name and the World. Name and
 * World skip the alive check, so they can still answer after destruction, whereas CompareTag
 * raises MissingReference.
 */
#include "engine/core/Component.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/MissingReference.h"

namespace engine {

void ThrowEmptyReference(const char* typeName) {
    throw MissingReference(fmt::format("empty reference to {}", typeName));
}

void Component::ThrowDestroyed(const char* service) const {
    throw MissingReference(fmt::format("{} of a destroyed component{}", service,
                                       owner ? fmt::format(" on '{}'", owner->Name()) : std::string()));
}

engine::World& Component::World() const {
    // The World outlives every component it holds; a destroyed one may still reach it.
    return *world;
}

const std::string& Component::Name() const {
    // Static, because the caller gets a reference that must outlive the call.
    static const std::string kDetached = "(destroyed)";
    return owner ? owner->Name() : kDetached;
}

bool Component::CompareTag(const std::string& tag) const { return GetGameObject().CompareTag(tag); }

}  // namespace engine
