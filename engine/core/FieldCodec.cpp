/*
 * Holds the untemplated parts of the codecs: the wrong-kind error and the search that ends a
 * deferred component reference.
 */
#include "engine/core/FieldCodec.h"

namespace engine {

void ThrowWrongKind(const JsonValue& value, const char* expected) {
    throw DataError(value.line, fmt::format("expected {}, found {}", expected, ToString(value.kind)));
}

Component& ResolveComponent(GameObject& target, const std::string& componentType, const std::type_info&,
                            const char* wantedName, int line, const std::function<bool(const Component&)>& isWanted) {
    // The first match in the object's component order wins. Kind is tested before name, so a
    // component with the right name but the wrong kind is passed over.
    for (const auto& c : target.Components()) {
        if (!isWanted(*c)) continue;
        if (componentType.empty() || c->Type().Name() == componentType) return *c;
    }
    if (componentType.empty())
        throw DataError(
            line, fmt::format("object '{}' has no component of the expected kind ({})", target.Path(), wantedName));
    throw DataError(
        line, fmt::format("object '{}' has no component '{}' of the expected kind", target.Path(), componentType));
}

}  // namespace engine
