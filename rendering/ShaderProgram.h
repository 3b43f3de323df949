#pragma once

#include <string>

// Compiles a vertex and a fragment shader and links them into a program, in the current
// context. Attribute locations are given in the shaders' own layout qualifiers.
//
// Returns the program's name, or 0 with `problem` telling what went wrong (with the
// compiler's log) and nothing left behind.
unsigned LinkShaderProgram(const char* vertexSource, const char* fragmentSource,
                           std::string& problem);
