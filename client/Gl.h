#pragma once
// OpenGL through libepoxy, and shader building with one version line per platform.
#include <epoxy/gl.h>

#include <string>

namespace client {

// Desktop runs the ES 3.0 sources as GLSL 3.30 core; the bodies are written to work as both.
inline constexpr const char* kGlslVersion = "#version 330 core\n";

// Links a program from the two stage sources; 0 and `error` set (with the compiler's log) when
// either stage or the link fails. `name` names the program in the message.
unsigned BuildProgram(const char* name, const char* vertex, const char* fragment, std::string& error);

}  // namespace client
