#pragma once

#include <memory>
#include <string>

#include "math/Matrix.h"
#include "rendering/Look.h"

class GraphicsFrame;

// The passes around the scene in the studio look, on the render thread of one context: the
// scene is drawn into targets of its own (colour, the eye-space depth of each pixel, depth;
// multisampled for files) over a sky; then ambient occlusion is worked out from the depths
// (at half resolution and with fewer samples in a window), blurred, and put together with the
// colour into the framebuffer that was bound before, with edges smoothed in a window.
//
// Every operation but the constructor and destructor needs the context current. The destructor
// makes no OpenGL call: the context's objects go with the context.
class StudioLook {
public:
    // The horizon's colour, into which distance fades the world.
    static constexpr float horizon[3] = {0.80f, 0.86f, 0.92f};
    // Light from the sky above and from the ground below, times the material's diffuse colour.
    static constexpr float skyLight[3] = {0.40f, 0.44f, 0.50f};
    static constexpr float groundLight[3] = {0.20f, 0.18f, 0.16f};
    // The eye-space depth target's value where nothing is drawn.
    static constexpr float nothingDistance = 1.0e30f;

    StudioLook();
    ~StudioLook();
    StudioLook(const StudioLook&) = delete;
    StudioLook& operator=(const StudioLook&) = delete;

    // Builds the passes' programs; returns what went wrong, or an empty string.
    std::string Build();
    // Deletes every OpenGL object, for a context that lives on without this look.
    void Release();

    // Makes the scene's targets the size of the viewport and binds them. False, with nothing
    // changed, for an empty viewport.
    bool Begin(const GraphicsFrame& frame, const Matrix4& projection);
    // Draws the sky where the depth buffer is still clear: after the opaque scene, so that no
    // pixel of it is shaded twice, and before anything blends over it. Leaves depth writes on
    // and the depth test as it was.
    void DrawSky() const;
    // Gives the scene program what it takes from the frame (its uniforms by name).
    void SetSceneUniforms(unsigned sceneProgram) const;
    // Works out the occlusion and draws the finished picture into the framebuffer that was
    // bound at Begin, then leaves the state as the renderer found it.
    void Finish();

private:
    class Pass;
    struct Targets;

    void MakeTargets(int width, int height, Look::Output output, int samples);
    void Resolve() const;
    void DrawOcclusion() const;
    void DrawBlur() const;
    void DrawComposite() const;

    std::unique_ptr<Pass> sky;
    std::unique_ptr<Pass> occlusion;
    std::unique_ptr<Pass> blur;
    std::unique_ptr<Pass> composite;
    std::unique_ptr<Targets> targets;
    unsigned emptyVertexArray = 0;

    // Per frame.
    Look look;
    bool direct = false;
    int viewport[4] = {0, 0, 0, 0};
    int boundFramebuffer = 0;
    float inverseFocal[2] = {1.0f, 1.0f};
    float focalY = 1.0f;
    float up[3] = {0.0f, 1.0f, 0.0f};
    float toLight[3] = {0.0f, 0.0f, 1.0f};
    float hazeDensity = 0.0f;
};
