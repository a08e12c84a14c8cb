# A precompiled header of the library headers nearly every file includes (the standard library,
# fmt, glm): each target parses them once instead of once per file, which was about a second of
# every file's compile. Library headers only, so a file that forgets one of the project's headers
# still fails to build; the clang build (preset clang) compiles without it, so a file that leans
# on the precompiled header for a library include fails there.
function(horde_precompile target)
  target_precompile_headers(${target} PRIVATE
    <algorithm> <array> <cmath> <cstdint> <functional> <memory> <optional> <random> <span> <string>
    <string_view> <unordered_map> <unordered_set> <variant> <vector>
    <fmt/format.h> <glm/glm.hpp> <glm/gtc/quaternion.hpp> ${ARGN})
endfunction()
