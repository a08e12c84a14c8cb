// Apart from the epoxy headers: the backend's own loader declares the same OpenGL names.
#include "ImGuiShaders.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_opengl3_loader.h>
#include <imgui.h>

namespace test {
namespace {

std::vector<std::string>* caught = nullptr;
PFNGLSHADERSOURCEPROC driverShaderSource = nullptr;

void APIENTRY CatchShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(strings[i], static_cast<std::size_t>(lengths[i]))
                                           : std::string(strings[i]);
    caught->push_back(text);
    driverShaderSource(shader, count, strings, lengths);
}

}  // namespace

std::vector<std::string> ImGuiShaderSources(const char* glslVersion) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    std::vector<std::string> sources;
    if (ImGui_ImplOpenGL3_Init(glslVersion)) {
        // The desktop driver may refuse an ES version line; what was handed to it is caught first.
        caught = &sources;
        driverShaderSource = imgl3wProcs.gl.ShaderSource;
        imgl3wProcs.gl.ShaderSource = CatchShaderSource;
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        imgl3wProcs.gl.ShaderSource = driverShaderSource;
        caught = nullptr;
        ImGui_ImplOpenGL3_Shutdown();
    }
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    return sources;
}

}  // namespace test
