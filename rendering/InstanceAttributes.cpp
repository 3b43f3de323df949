/*
 * Builds the input declarations of the scene vertex shaders and sets up the matching per-instance
 * matrix attributes, so that both sides agree on locations.
 */
#include "rendering/InstanceAttributes.h"

#include <epoxy/gl.h>

namespace InstanceAttributes {

std::string VertexShader(const char* body) {
    const auto input = [](unsigned location, const char* type, const char* name) {
        return "layout(location = " + std::to_string(location) + ") in " + type + " " + name +
               ";\n";
    };
    // The version line must come first in GLSL. The locations work out as 0 and 1 for the vertex,
    // 2 to 5 for the mat4, 6 to 8 for the mat3 and 9 for the alpha.
    return "#version 330 core\n" + input(positionAt, "vec3", "position") +
           input(normalAt, "vec3", "normal") +
           input(modelViewProjectionAt, "mat4", "modelViewProjection") +
           input(normalMatrixAt, "mat3", "normalMatrix") +
           input(alphaAt, "float", "instanceAlpha") + body;
}

}  // namespace InstanceAttributes

void EnableInstanceMatrix(unsigned location, int columns) {
    for (GLuint column = 0; column < static_cast<GLuint>(columns); ++column) {
        glEnableVertexAttribArray(location + column);
        // Divisor 1 advances the column once per instance; the default of 0 would advance it per
        // vertex.
        glVertexAttribDivisor(location + column, 1);
    }
}

void PointInstanceMatrix(unsigned location, int columns, std::size_t stride, std::size_t offset) {
    const std::size_t columnBytes = static_cast<std::size_t>(columns) * sizeof(float);
    for (GLuint column = 0; column < static_cast<GLuint>(columns); ++column) {
        // With 3 columns and offset 64, the columns start at bytes 64, 76 and 88 of each instance.
        glVertexAttribPointer(location + column, columns, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(offset + column * columnBytes));
    }
}
