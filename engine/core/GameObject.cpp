/*
 * Keeps a scene object tied to its components and its World. Attach fills the component list and
 * takes the first entry as the transform, which paths and activation then rely on. While the
 * object is staged, tag, activation and attach calls just record state; once it has joined the
 * World, they also notify it through WorldInternal.
 */
#include "engine/core/GameObject.h"

#include "engine/core/TypeInfo.h"

#include <fmt/format.h>

#include "engine/core/MissingReference.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"

namespace engine {

GameObject::GameObject(engine::World& world, std::string name) : world(&world), name(std::move(name)) {}

GameObject::~GameObject() {
    // Components may outlive their object through Refs; they must not point back at freed memory.
    for (auto& c : components) c->owner = nullptr;
}

void GameObject::ThrowDestroyed(const char* service) const {
    throw MissingReference(fmt::format("{} of destroyed object '{}'", service, name));
}

std::string GameObject::Path() const {
    std::string path = name;
    if (!transform) return path;
    // Climbs to the root, putting each name in front: "Hand" under "Arm" under "Body" gives
    // "Body/Arm/Hand".
    for (const Transform* p = transform->Parent(); p; p = p->Parent()) {
        if (!p->owner) break;
        path = p->owner->Name() + "/" + path;
    }
    return path;
}

engine::World& GameObject::World() const { return *world; }

void GameObject::SetTag(std::string value) {
    if (value == tag) return;
    tag = std::move(value);
    if (!staged) WorldInternal::TagsChanged(*world);
}

void GameObject::SetActive(bool active) {
    CheckAlive("SetActive");
    if (activeSelf == active) return;
    activeSelf = active;
    if (staged) return;
    const Transform* parent = transform->Parent();
    // A root has no parent that could hide it, so it counts as sitting under an active one.
    WorldInternal::SetActiveInHierarchy(*world, *this, parent ? parent->GetGameObject().activeInHierarchy : true);
}

void GameObject::ReleaseComponents() {
    for (auto& c : components) {
        c->Type().ClearReferences(*c);
        c->owner = nullptr;
    }
    components.clear();
    transform = nullptr;
}

void GameObject::Attach(std::shared_ptr<Component> component) {
    CheckAlive("AddComponent");
    component->owner = this;
    component->world = world;
    components.push_back(component);
    // The cast is unchecked, so the first component attached must be a Transform.
    if (!transform) transform = static_cast<Transform*>(components.front().get());
    if (!staged) WorldInternal::RegisterComponent(*world, *component);
}

}  // namespace engine
