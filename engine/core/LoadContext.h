#pragma once
// What a field needs from the loader: references resolved once every object of the file exists.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

class GameObject;
struct JsonValue;

class LoadContext {
public:
    virtual ~LoadContext() = default;
    // `value` is "Path" or "Path#Type"; `assign` runs once the whole file is built, with the
    // object at Path and the Type part (empty when absent). It throws DataError to refuse.
    using Assign = std::function<void(GameObject& target, const std::string& componentType)>;
    virtual void DeferReference(const JsonValue& value, Assign assign) = 0;
    // An asset of the given kind by name; throws DataError when there is none.
    virtual std::shared_ptr<const void> FindAsset(std::type_index kind, const JsonValue& name) = 0;
};

}  // namespace engine
