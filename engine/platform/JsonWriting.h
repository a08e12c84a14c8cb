#pragma once
// The player's documents are read with line numbers (engine/data/Json.h) and written with
// nlohmann's writer; this carries a kept value from one to the other.
#include <nlohmann/json.hpp>

#include "engine/data/Json.h"

namespace engine {

nlohmann::ordered_json ToNlohmann(const JsonValue& value);

}  // namespace engine
