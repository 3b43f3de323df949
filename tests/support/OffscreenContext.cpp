/*
 * Keeps an off-screen OpenGL context current for the lifetime of an object and reads single pixels
 * back from it.
 */
#include "tests/support/OffscreenContext.h"

#include "foundation/Exceptions.h"

#include <epoxy/gl.h>

OffscreenContext::OffscreenContext(int width, int height) : surface(width, height) {
    // Throwing here skips the destructor's body, so ReleaseCurrent() is called only for a context
    // that was made current.
    if (!surface.MakeCurrent()) {
        throw GeneralException("No off-screen OpenGL context of " + std::to_string(width) + "x" +
                               std::to_string(height) + " could be made");
    }
    glViewport(0, 0, width, height);
}

OffscreenContext::~OffscreenContext() {
    surface.ReleaseCurrent();
}

std::array<std::uint8_t, 4> OffscreenContext::Pixel(int x, int y) const {
    std::array<std::uint8_t, 4> rgba{};
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

std::string OffscreenContext::Renderer() const {
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}
