#pragma once
// Helpers shared by the game's tests: objects built from JSON in the test, and a stand-in manager.
#include <stdexcept>
#include <string>

#include "engine/assets/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"
#include "engine/data/Json.h"
#include "game/flow/GameManager.h"
#include "support/TestWorld.h"

namespace test {

// Builds the objects of a scene document into the World, as a scene load would (atomic).
inline std::string Build(engine::World& world, const std::string& json) {
    engine::JsonParseResult parsed = engine::ParseJson(json);
    if (!parsed.ok) return "json: " + parsed.error;
    engine::BuildResult built = engine::BuildScene(world, "test.json", parsed.value);
    if (built.ok()) engine::WorldInternal::Commit(world, built.roots);
    return built.error;
}

// An object found by path from an active root, hidden objects included.
inline engine::GameObject& Object(engine::World& world, const std::string& path) {
    const std::size_t slash = path.find('/');
    engine::GameObject* o = world.Find(path.substr(0, slash));
    if (o && slash != std::string::npos) {
        engine::Transform* t = o->GetTransform().Find(path.substr(slash + 1));
        o = t ? &t->GetGameObject() : nullptr;
    }
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

template <class T>
T& Get(engine::World& world, const std::string& path) {
    T* c = Object(world, path).template GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
}

// A manager in the single-instance slot that runs no director: its object stays hidden.
inline game::GameManager& StandInManager(engine::World& world) {
    engine::GameObject& o = world.CreateObject("StandInManager");
    o.SetActive(false);
    auto& manager = o.AddComponent<game::GameManager>();
    game::GameManager::instance = engine::Ref<game::GameManager>(&manager);
    return manager;
}

}  // namespace test
