#pragma once
// A named object tree from assets/templates, copied by World::Instantiate.
#include <string>

#include "engine/data/Json.h"

namespace engine {

class Template {
public:
    Template(std::string name, std::string file, JsonValue root)
        : name(std::move(name)), file(std::move(file)), root(std::move(root)) {}
    const std::string& Name() const { return name; }
    const std::string& File() const { return file; }
    const JsonValue& Root() const { return root; }

private:
    std::string name;
    std::string file;
    JsonValue root;  // the root object's description
};

}  // namespace engine
