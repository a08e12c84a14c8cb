#pragma once
// A fault in a data file, raised inside the loader and turned into a message at its edge.
#include <stdexcept>
#include <string>

namespace engine {

class DataError : public std::runtime_error {
public:
    DataError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
    int line;  // 0 when unknown
};

}  // namespace engine
