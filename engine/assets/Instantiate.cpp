// World::Instantiate, defined beside the loader that builds the copy: core declares it and needs
// no loader; assets, above core, supplies it.
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

// Builds the copy as staged objects and commits them only once the whole build has succeeded. On
// failure it logs one line, never reaches Accept or Commit, and returns an empty Ref.
Ref<GameObject> World::Instantiate(const Template& templ) {
    AssetDatabase::LoadScope scope(*assets);
    BuildResult built = BuildTemplate(*this, templ);
    if (!built.ok()) {
        log.Error("Instantiate '{}': {}", templ.Name(), built.error);
        return {};
    }
    scope.Accept();
    // A successful template build has exactly one root, since BuildTemplate builds a single root
    // node.
    GameObject& root = *built.roots.front();
    Commit(root);
    return Ref<GameObject>(&root);
}

Ref<GameObject> World::Instantiate(const Template& templ, Vec3 position, Quat rotation) {
    AssetDatabase::LoadScope scope(*assets);
    BuildResult built = BuildTemplate(*this, templ);
    if (!built.ok()) {
        log.Error("Instantiate '{}': {}", templ.Name(), built.error);
        return {};
    }
    scope.Accept();
    GameObject& root = *built.roots.front();
    // Set before Commit, so the object is already in place when it is committed. These replace the
    // position and rotation the template gave its root; its scale stays.
    root.transform->SetPosition(position);
    root.transform->SetRotation(rotation);
    Commit(root);
    return Ref<GameObject>(&root);
}

Ref<GameObject> World::Instantiate(const std::string& templateName, Vec3 position, Quat rotation) {
    std::string error;
    auto templ = assets->FindTemplate(templateName, &error);
    if (!templ) {
        log.Error("Instantiate: {}", error);
        return {};
    }
    return Instantiate(*templ, position, rotation);
}

}  // namespace engine
