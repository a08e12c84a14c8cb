#pragma once
// Builds object trees from scene and template data, strictly and atomically.
//
// Objects are built staged (outside the World, not woken); references resolve once the whole
// file is built. Any fault discards everything built and reports one message:
// "file:line: object/path: Type.field: what".
#include <string>
#include <vector>

#include "engine/assets/Json.h"

namespace engine {

class GameObject;
class Template;
class World;

struct BuildResult {
    std::vector<GameObject*> roots;  // staged; World::Commit adds them
    std::string error;
    bool ok() const { return error.empty(); }
};

BuildResult BuildTemplate(World& world, const Template& templ);
// `document` is a scene file: {"objects": [...], "settings": {...}}.
BuildResult BuildScene(World& world, const std::string& file, const JsonValue& document);

}  // namespace engine
