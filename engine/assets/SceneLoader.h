#pragma once
// Builds object trees from scene and template data, strictly and atomically.
//
// Objects are built staged (outside the World, not woken); references resolve once the whole
// file is built. Any fault discards everything built and reports one message:
// "file:line: object/path: Type.field: what". One load is bounded by the World's LoadLimits.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Json.h"

namespace engine {

class Component;
class GameObject;
class Object;
class Template;
class World;
struct FieldInfo;

// A component a scene built, with its reference fields that no data wrote (not even null).
struct UnwrittenReferences {
    std::weak_ptr<Object> component;
    std::vector<const FieldInfo*> fields;
};

struct BuildResult {
    std::vector<GameObject*> roots;  // staged; World::Commit adds them
    std::string error;
    std::vector<UnwrittenReferences> unwritten;  // scenes only, for WarnUnsetReferences
    bool ok() const { return error.empty(); }
};

BuildResult BuildTemplate(World& world, const Template& templ);
// `document` is a scene file: {"objects": [...], "settings": {...}}. The scene's name is the
// file's name without folder and extension; the component types' load checks are given it.
BuildResult BuildScene(World& world, const std::string& file, const JsonValue& document);

// Once a built scene is committed (and awake): one warning per object naming its reference
// fields that no data wrote and that nothing has filled since.
void WarnUnsetReferences(World& world, const std::string& scene, const BuildResult& built);

}  // namespace engine
