#pragma once
// A fault in a data file, raised inside the loader and turned into a message at its edge.
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

class DataError : public std::runtime_error {
public:
    DataError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
    int line;  // 0 when unknown
};

// A loaded value that its component type's own check refuses (TypeInfo::Check); the loader
// places it at the line that set the field.
class InvalidField : public DataError {
public:
    InvalidField(std::string field, const std::string& what) : DataError(0, what), field(std::move(field)) {}
    std::string field;  // the field's name in the reflection list
};

}  // namespace engine
