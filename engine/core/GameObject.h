#pragma once
// A named, tagged scene object with a transform, components and children.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

class GameObject final : public Object {
public:
    GameObject(engine::World& world, std::string name);
    ~GameObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value);
    bool CompareTag(const std::string& value) const { return tag == value; }
    // Slash-separated names from the root, for messages.
    std::string Path() const;

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    // Hiding runs OnDisable now; showing runs Awake (the first time) and OnEnable now.
    void SetActive(bool active);

    // Inline: physics, animation and the behaviours ask many times per object per frame.
    Transform& GetTransform() {
        CheckAlive("the transform");
        return *transform;
    }
    const Transform& GetTransform() const {
        CheckAlive("the transform");
        return *transform;
    }
    engine::World& World() const;

    // Adds a component; on a live object it wakes at once when the object is active.
    template <class T>
    T& AddComponent() {
        auto component = std::make_shared<T>();
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    // The first component of type T on this object, or null. Like every service, these lookups
    // raise MissingReference on a destroyed object.
    template <class T>
    T* GetComponent() const {
        CheckAlive("GetComponent");
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // On this object or a descendant, first found depth-first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        if (!transform) return nullptr;  // destroyed: its parts are gone
        for (Transform* child : transform->Children())
            if (T* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Every T in this subtree, depth-first, appended to `out`.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        if (!transform) return;
        for (Transform* child : transform->Children())
            child->GetGameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o && o->transform;
             o = o->transform->Parent() ? &o->transform->Parent()->GetGameObject() : nullptr)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    std::span<const std::shared_ptr<Component>> Components() const { return components; }
    void Attach(std::shared_ptr<Component> component);

private:
    friend class World;
    friend class Component;
    friend class Transform;
    void CheckAlive(const char* service) const {
        if (IsDestroyed()) [[unlikely]]
            ThrowDestroyed(service);
    }
    [[noreturn]] void ThrowDestroyed(const char* service) const;
    // Lets go of the components of a discarded staged object (emptying their reflected
    // references), so references resolved inside its file cannot keep it alive.
    void ReleaseComponents();

    engine::World* world;
    std::string name;
    std::string tag = "Untagged";
    bool activeSelf = true;
    bool activeInHierarchy = false;  // set when the object joins the World
    bool staged = true;              // built by a loader, not yet in the World
    std::size_t stagedSlot = 0;      // its place in the World's staged list while staged
    bool surviveLoads = false;
    Transform* transform = nullptr;  // always components[0]
    std::vector<std::shared_ptr<Component>> components;
};

template <class T>
void Component::Bind(Ref<T>& ref) const {
    ref = Ref<T>(GetGameObject().GetComponent<T>());
}

inline Transform& Component::GetTransform() const { return GetGameObject().GetTransform(); }

}  // namespace engine
