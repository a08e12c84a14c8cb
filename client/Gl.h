#pragma once
// OpenGL through libepoxy on the desktop, OpenGL ES 3.0 (WebGL2) in the browser, and shader
// building with one version line per platform.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace client {

// The shader bodies are written to work as both GLSL ES 3.00 and, on the desktop, GLSL 3.30 core.
// Dear ImGui's backend takes the bare version line and adds what else it needs.
// The browser's lines are kept on the desktop too, for the test that checks the shaders as ES.
inline constexpr const char* kGlslEsVersion = "#version 300 es\nprecision highp float;\n";
inline constexpr const char* kImGuiGlslEsVersion = "#version 300 es";
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslVersion = kGlslEsVersion;
inline constexpr const char* kImGuiGlslVersion = kImGuiGlslEsVersion;
#else
inline constexpr const char* kGlslVersion = "#version 330 core\n";
inline constexpr const char* kImGuiGlslVersion = "#version 330 core";
#endif

// Links a program from the two stage sources; 0 and `error` set (with the compiler's log) when
// either stage or the link fails. `name` names the program in the message.
unsigned BuildProgram(const char* name, const char* vertex, const char* fragment, std::string& error);

}  // namespace client
