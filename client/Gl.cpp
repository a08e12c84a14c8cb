/*
 * Builds a linked program from two GLSL sources, compiling the vertex stage, then the fragment
 * stage, and linking only when both succeed. Each failure path deletes the GL objects made so far
 * and returns 0 with the driver's log in the message. A current OpenGL context is required.
 */
#include "client/Gl.h"

#include <vector>

namespace client {
namespace {

unsigned Compile(GLenum stage, const char* source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    // GL joins these strings in order, and the version line must come first, so `source` carries
    // none of its own.
    const char* parts[] = {kGlslVersion, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra zeroed char keeps the text terminated even when the driver reports a log
        // length of 0.
        std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        log = text.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned BuildProgram(const char* name, const char* vertex, const char* fragment, std::string& error) {
    std::string log;
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
    if (!vs) {
        error = std::string("shader '") + name + "' (vertex): " + log;
        return 0;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        glDeleteShader(vs);
        error = std::string("shader '") + name + "' (fragment): " + log;
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; it goes when the program does, so the
    // failure path below deletes just the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        error = std::string("shader '") + name + "' (link): " + text.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace client
