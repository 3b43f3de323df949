/*
 * Builds an OpenGL program from a vertex and a fragment source, stopping at the first step that
 * fails. Each failing path deletes the program it began and returns 0 after setting `problem`.
 */
#include "rendering/ShaderProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <utility>

namespace {

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A shader without a log reports length 0; one zero character then still gives an empty
    // string. Otherwise the length counts the terminating zero, which c_str() below drops.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

}  // namespace

unsigned LinkShaderProgram(const char* vertexSource, const char* fragmentSource,
                           std::string& problem) {
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertexSource},
                                       std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            problem = "a shader does not compile: " + ShaderLog(shader);
            glDeleteShader(shader);
            glDeleteProgram(program);
            return 0;
        }
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here; deleting the program later frees it
        // too.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        problem = "the shaders do not link";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
