/*
 * Copies a parsed JSON value into nlohmann's ordered type, calling itself for array items and
 * object members, whose order is kept.
 */
#include "engine/platform/JsonWriting.h"

#include <cstdint>

namespace engine {

nlohmann::ordered_json ToNlohmann(const JsonValue& v) {
    switch (v.kind) {
        case JsonValue::Kind::Null: return nullptr;
        case JsonValue::Kind::Bool: return v.boolean;
        case JsonValue::Kind::Number:
            // Exact integers stay integers, so large ones keep all their digits.
            if (v.integer && v.exact && !v.negative) return v.magnitude;
            if (v.integer && v.exact && v.magnitude <= static_cast<std::uint64_t>(INT64_MAX))
                return -static_cast<std::int64_t>(v.magnitude);
            // Fractions, inexact integers and negatives below -INT64_MAX go out as doubles.
            return v.number;
        case JsonValue::Kind::String: return v.string;
        case JsonValue::Kind::Array: {
            nlohmann::ordered_json array = nlohmann::ordered_json::array();
            for (const JsonValue& item : v.items) array.push_back(ToNlohmann(item));
            return array;
        }
        case JsonValue::Kind::Object: {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            // A repeated key keeps its first place with the last value.
            for (const JsonMember& m : v.members) object[m.first] = ToNlohmann(m.second);
            return object;
        }
    }
    return nullptr;
}

}  // namespace engine
