#pragma once
// The World's operations for the engine's own modules: staged building for the loaders, the
// object model's bookkeeping, routines and timers, scene loads. Game code, the client and the
// executable use World.h alone; only engine/ includes this header (the include test holds it).
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class WorldInternal {
public:
    // A new object outside the World: no hooks run and no lookup finds it until Commit.
    static GameObject& CreateStaged(World& world, std::string name, GameObject* parent) {
        return world.CreateStaged(std::move(name), parent);
    }
    // Adds a staged tree to the World and wakes it.
    static void Commit(World& world, GameObject& root) { world.Commit(root); }
    // Registers every tree first, then wakes them all, so Awake finds anything in the same file.
    static void Commit(World& world, const std::vector<GameObject*>& roots) { world.Commit(roots); }
    // Drops a staged tree that failed to load.
    static void DiscardStaged(World& world, GameObject& root) { world.DiscardStaged(root); }

    static void RegisterComponent(World& world, Component& component) { world.RegisterComponent(component); }
    static void SetActiveInHierarchy(World& world, GameObject& object, bool parentActive) {
        world.SetActiveInHierarchy(object, parentActive);
    }
    // A live object's tag changed: the tag lookups index again.
    static void TagsChanged(World& world) { world.tagIndexStale = true; }
    // After a component's enabled flag changed.
    static void ComponentSwitched(World& world, Component& component) { world.ComponentSwitched(component); }
    // A base per-frame hook ran: stop calling it.
    static void HookUnused(World& world, Behaviour& behaviour) { world.HookUnused(behaviour); }

    static void StartRoutine(World& world, Behaviour& owner, Routine routine) {
        world.StartRoutine(owner, std::move(routine));
    }
    static void StopRoutines(World& world, const Behaviour& owner) { world.StopRoutines(owner); }
    static void AddTimer(World& world, Behaviour& owner, const std::string& name, float delay, float period,
                         bool repeat) {
        world.AddTimer(owner, name, delay, period, repeat);
    }
    // Every timer of `owner`, or only those calling `*name`.
    static void CancelTimers(World& world, const Behaviour& owner, const std::string* name) {
        world.CancelTimers(owner, name);
    }
    static bool HasTimer(const World& world, const Behaviour& owner, const std::string& name) {
        return world.HasTimer(owner, name);
    }

    // Destroys every object not marked to survive loads, at once.
    static void DestroyAllForSceneLoad(World& world) { world.DestroyAllForSceneLoad(); }
    // Runs the Subsystems' SceneLoaded.
    static void NotifySceneLoaded(World& world, const std::string& name) { world.NotifySceneLoaded(name); }
};

}  // namespace engine
