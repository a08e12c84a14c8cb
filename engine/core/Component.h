#pragma once
// A part attached to a GameObject; the base of every engine component and game behaviour.
#include <string>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
template <class T>
class Ref;
class Transform;
class TypeInfo;
class World;

class Component : public Object {
public:
    // The owning object; raises MissingReference once this component is destroyed. Inline, with
    // GetTransform's body in GameObject.h: asked many times per object per frame.
    GameObject& GetGameObject() const {
        CheckAlive("the object");
        return *owner;
    }
    inline Transform& GetTransform() const;
    engine::World& World() const;
    const std::string& Name() const;  // the owning object's name
    bool CompareTag(const std::string& tag) const;
    // Points `ref` at the first T on the owning object, or empties it; defined in GameObject.h.
    template <class T>
    void Bind(Ref<T>& ref) const;

    // The reflection list of the concrete type (fields and operations named by data).
    virtual const TypeInfo& Type() const = 0;
    // Whether the component counts as switched on; components without a switch always are.
    virtual bool IsEnabled() const { return true; }

    // True once Awake has run.
    bool HasAwoken() const { return awoken; }
    bool HasStarted() const { return started; }

protected:
    // Lifecycle hooks; see docs/architecture.md for when each runs.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Raises MissingReference when this component has been destroyed. Inline: every transform
    // accessor asks, and the answer is nearly always yes.
    void CheckAlive(const char* service) const {
        if (IsDestroyed() || !owner) [[unlikely]]
            ThrowDestroyed(service);
    }

private:
    [[noreturn]] void ThrowDestroyed(const char* service) const;
    friend class World;
    friend class GameObject;
    friend class Behaviour;
    GameObject* owner = nullptr;  // cleared when the object's memory goes
    engine::World* world = nullptr;
    bool awoken = false;
    bool started = false;
    bool live = false;  // awake, enabled and active in the hierarchy
    bool startQueued = false;
    std::uint64_t sequence = 0;  // creation order across the World
};

}  // namespace engine
