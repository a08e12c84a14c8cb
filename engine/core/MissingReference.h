#pragma once
// Raised by every engine service used on a destroyed or empty target.
#include <stdexcept>
#include <string>

namespace engine {

class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
