#include "rendering/InstanceAttributes.h"

#include <epoxy/gl.h>

void EnableInstanceMatrix(unsigned location, int columns) {
    for (GLuint column = 0; column < static_cast<GLuint>(columns); ++column) {
        glEnableVertexAttribArray(location + column);
        glVertexAttribDivisor(location + column, 1);
    }
}

void PointInstanceMatrix(unsigned location, int columns, std::size_t stride, std::size_t offset) {
    const std::size_t columnBytes = static_cast<std::size_t>(columns) * sizeof(float);
    for (GLuint column = 0; column < static_cast<GLuint>(columns); ++column) {
        glVertexAttribPointer(location + column, columns, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(offset + column * columnBytes));
    }
}
