#pragma once
// The interface's shaders as Dear ImGui's OpenGL 3 backend builds them for a GLSL version line,
// caught on their way to the driver. Needs a current OpenGL context.
#include <string>
#include <vector>

namespace test {

std::vector<std::string> ImGuiShaderSources(const char* glslVersion);

}  // namespace test
