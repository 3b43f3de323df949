/*
 * Draws a frame between Begin and Finish, around a scene the caller draws itself. Begin records
 * the viewport, the bound framebuffer and the frame's vectors, and chooses between drawing
 * straight into that framebuffer and drawing into off-screen targets. SetSceneUniforms and DrawSky
 * then work from those recorded values, so they mean something only after a Begin that returned
 * true. Finish runs resolve, occlusion, blur and composite in that order, each reading the texture
 * its predecessor wrote. Build must have succeeded before any of this.
 */
#include "rendering/StudioLook.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "rendering/GraphicsFrame.h"
#include "rendering/ShaderProgram.h"
#include "rendering/StudioShaders.h"

namespace {

// These two are mixed with the horizon's colour, but the glow is added on top. With the light at
// the horizon the sum passes 1, red for instance 0.80 + 0.22 = 1.02, and is clamped when stored in
// an 8-bit target.
constexpr float zenith[3] = {0.36f, 0.55f, 0.84f};
constexpr float below[3] = {0.62f, 0.64f, 0.66f};
constexpr float glow[3] = {0.22f, 0.18f, 0.10f};
// Half of a surface's colour is lost to the haze at this many view scales away.
constexpr float hazeHalfDistance = 24.0f;

// The grid the sky's colours are worked out on.
constexpr int skyCells[2] = {32, 24};
// Multisampling for files.
constexpr int fileSamples = 4;
// The occlusion's spiral reaches this share of the picture's height, whatever its size.
constexpr float occlusionRadiusShare = 0.07f;
// Multiplies the mean of the samples before clamping to 1, so a mean of 0.2 already counts as
// fully obscured.
constexpr float occlusionStrength = 5.0f;
// The most light the occlusion takes away, so that even a deep hole keeps its colour.
constexpr float occlusionDeepest = 0.7f;
constexpr int windowOcclusionSamples = 8;
constexpr int fileOcclusionSamples = 16;
// The window's occlusion is worked out on a quarter of the pixels to keep its frame rate.
constexpr int windowOcclusionDivisor = 2;

// Works on the texture bound to the active unit. The default minifying filter expects mipmaps, and
// a texture with one level would be incomplete under it. Clamping makes blur and smoothing samples
// beyond the border repeat the edge rather than fetch the opposite side.
void SetTextureFiltering(GLenum filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Leaves the new texture bound to the active unit. The null pointer only reserves storage: its
// contents are undefined until a pass writes them.
GLuint NewTexture(GLenum internalFormat, GLenum format, GLenum type, int width, int height,
                  GLenum filter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format,
                 type, nullptr);
    SetTextureFiltering(filter);
    return texture;
}

// A sample count of 0 gives ordinary single-sampled storage, which can be attached beside plain
// textures.
GLuint NewRenderbuffer(GLenum internalFormat, int samples, int width, int height) {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    return renderbuffer;
}

// Leaves the framebuffer bound for drawing and reading, so the attachment calls that follow apply
// to it.
GLuint NewFramebuffer() {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return framebuffer;
}

// The order matches the output locations of the scene and sky shaders: colour at 0, eye-space
// depth at 1.
constexpr GLenum bothTargets[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};

}  // namespace

// One full-screen pass: its program and its uniforms by name.
class StudioLook::Pass {
public:
    // For passes that cover the screen with one triangle. Vertices 0, 1 and 2 land on (-1, -1),
    // (3, -1) and (-1, 3), which encloses the whole viewport without a vertex buffer.
    Pass(const char* fragmentSource, std::string& problem)
        : Pass(StudioShaders::screenVertex, fragmentSource, problem) {}
    Pass(const char* vertexSource, const char* fragmentSource, std::string& problem)
        : name(LinkShaderProgram(vertexSource, fragmentSource, problem)) {}
    // Does not delete the program, since the context may not be current here. Release has to come
    // first where the context lives on.
    ~Pass() = default;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    bool Built() const { return name != 0; }
    // Deleting name 0 is ignored, so this also suits a pass that failed to link or was released
    // before.
    void Release() {
        glDeleteProgram(name);
        name = 0;
    }
    void Use() const { glUseProgram(name); }
    // Gives -1 for a uniform the linker dropped, and setting location -1 is silently ignored.
    GLint At(const char* uniform) const { return glGetUniformLocation(name, uniform); }

private:
    GLuint name;
};

// The scene's targets and the occlusion's, for one size and output.
struct StudioLook::Targets {
    int width = 0;
    int height = 0;
    Look::Output output = Look::Output::Window;
    int samples = 1;
    int occlusionWidth = 0;
    int occlusionHeight = 0;

    // Drawn into; the same as `resolved` without multisampling.
    GLuint scene = 0;
    // These two stay 0 without multisampling, when the scene draws into the textures below.
    GLuint sceneColour = 0;
    GLuint sceneEyeDepth = 0;
    GLuint depth = 0;
    // Single-sampled colour and eye-space depth as the later passes read them.
    GLuint resolved = 0;
    GLuint colour = 0;
    GLuint eyeDepth = 0;
    GLuint occlusionTarget = 0;
    // Holds two channels, the share of light kept and the pixel's depth; the blurred texture keeps
    // only the first.
    GLuint occlusion = 0;
    GLuint blurTarget = 0;
    GLuint blurred = 0;

    void Release() {
        // Without multisampling both names are the same framebuffer, so 0, which OpenGL ignores,
        // stands in for one of them.
        const GLuint framebuffers[] = {scene == resolved ? 0u : scene, resolved, occlusionTarget,
                                       blurTarget};
        glDeleteFramebuffers(4, framebuffers);
        const GLuint renderbuffers[] = {sceneColour, sceneEyeDepth, depth};
        glDeleteRenderbuffers(3, renderbuffers);
        const GLuint textures[] = {colour, eyeDepth, occlusion, blurred};
        glDeleteTextures(4, textures);
        *this = Targets{};
    }
};

StudioLook::StudioLook() = default;
StudioLook::~StudioLook() = default;

std::string StudioLook::Build() {
    std::string problem;
    sky = std::make_unique<Pass>(StudioShaders::skyVertex, StudioShaders::skyFragment, problem);
    occlusion = std::make_unique<Pass>(StudioShaders::occlusionFragment, problem);
    blur = std::make_unique<Pass>(StudioShaders::blurFragment, problem);
    composite = std::make_unique<Pass>(StudioShaders::compositeFragment, problem);
    // One failed program discards all of them, so the look is either complete or unusable.
    if (!problem.empty()) {
        Release();
        return problem;
    }
    // The core profile refuses to draw without a vertex array bound, even though these passes
    // derive their vertices from gl_VertexID alone.
    glGenVertexArrays(1, &emptyVertexArray);
    return "";
}

// Copes with a partial build and with repeated calls. The pass objects remain with name 0, so
// Build must run again before the next frame.
void StudioLook::Release() {
    for (auto* pass : {sky.get(), occlusion.get(), blur.get(), composite.get()}) {
        if (pass != nullptr) {
            pass->Release();
        }
    }
    if (targets) {
        targets->Release();
        targets.reset();
    }
    glDeleteVertexArrays(1, &emptyVertexArray);
    emptyVertexArray = 0;
}

bool StudioLook::Begin(const GraphicsFrame& frame, const Matrix4& projection) {
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) {
        return false;
    }
    // Has to be read before MakeTargets, which binds framebuffers of its own and then returns to
    // this one.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundFramebuffer);
    look = frame.GetLook();
    // Without occlusion and smoothing nothing reads the scene back: it is drawn straight into
    // the framebuffer, which saves the targets' writes and the final pass.
    direct = !look.Has(Look::occlusion) && !look.Has(Look::smoothEdges);
    if (!direct) {
        // Only files are multisampled; a window's edges are smoothed in the composite pass
        // instead.
        const bool multisampled = look.output == Look::Output::File && look.Has(Look::smoothEdges);
        MakeTargets(viewport[2], viewport[3], look.output, multisampled ? fileSamples : 1);
        if (!targets) {
            return false;
        }
    }
    // Entries 0 and 5 are the horizontal and vertical focal lengths, assumed non-zero, of a
    // projection centred on the view axis. A 90 degree vertical field at aspect 2 has 0.5 and 1,
    // so inverseFocal becomes (2, 1): the eye-space ray at the right edge is (2, 0, -1).
    const float* p = projection.Data();
    inverseFocal[0] = 1.0f / p[0];
    inverseFocal[1] = 1.0f / p[5];
    focalY = p[5];
    const Vector4 light = Normalize4(frame.Light());
    toLight[0] = light.x;
    toLight[1] = light.y;
    toLight[2] = light.z;
    const Vector4 upward = Normalize4(frame.Up());
    up[0] = upward.x;
    up[1] = upward.y;
    up[2] = upward.z;
    // In halvings per unit of distance. A view scale of 2 gives 1/48, so a surface 48 away keeps
    // exp2(-1), half its colour. The lower bound prevents division by zero, and a density of 0
    // leaves colours untouched.
    hazeDensity = look.Has(Look::haze)
                      ? 1.0f / (hazeHalfDistance * std::max(frame.ViewScale(), 1.0e-6f))
                      : 0.0f;

    if (!direct) {
        // Nothing is cleared here, and DrawSky relies on the depth buffer having been cleared to 1
        // after this binding. Both draw buffers are enabled because the scene writes colour and
        // eye-space depth together.
        glBindFramebuffer(GL_FRAMEBUFFER, targets->scene);
        glDrawBuffers(2, bothTargets);
        glViewport(0, 0, targets->width, targets->height);
    }
    return true;
}

// The scene program must be in use already: the argument serves only to look up locations, while
// glUniform writes to the current program.
void StudioLook::SetSceneUniforms(unsigned sceneProgram) const {
    const auto at = [sceneProgram](const char* uniform) {
        return glGetUniformLocation(sceneProgram, uniform);
    };
    // Window coordinates start at the viewport's corner when drawing straight into the
    // framebuffer, at the targets' own corner otherwise.
    const float origin[2] = {direct ? static_cast<float>(viewport[0]) : 0.0f,
                             direct ? static_cast<float>(viewport[1]) : 0.0f};
    float rayPerPixel[2];
    float rayAtOrigin[2];
    for (int axis = 0; axis < 2; ++axis) {
        // Maps window coordinates linearly to rays. With a width of 200, inverseFocal 2 and origin
        // 50, the step is 0.02 and the offset -2 - 1 = -3, so the centre at 150 gives 0 and the
        // left edge at 50 gives -2.
        rayPerPixel[axis] = 2.0f * inverseFocal[axis] / static_cast<float>(viewport[2 + axis]);
        rayAtOrigin[axis] = -inverseFocal[axis] - origin[axis] * rayPerPixel[axis];
    }
    glUniform2fv(at("rayPerPixel"), 1, rayPerPixel);
    glUniform2fv(at("rayAtOrigin"), 1, rayAtOrigin);
    glUniform3fv(at("up"), 1, up);
    glUniform3fv(at("hazeColour"), 1, horizon);
    glUniform1f(at("hazeDensity"), hazeDensity);
}

void StudioLook::Finish() {
    // The scene may end with blending on and writes masked. Masks also apply to glClear, so one
    // left off would keep old values in the next frame's targets.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVertexArray);
    if (!direct) {
        Resolve();
        if (look.Has(Look::occlusion)) {
            DrawOcclusion();
            DrawBlur();
        }
        DrawComposite();
    }
    // Unbinds the targets' textures, which the next frame draws into again. Unit 0 comes last so
    // that it stays the active one.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

// Reuses the present targets when nothing differs, otherwise replaces them. On failure `targets`
// ends up null, which Begin checks.
void StudioLook::MakeTargets(int width, int height, Look::Output output, int samples) {
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamped before the comparison below: where the driver allows 2 samples, a request for 4
    // becomes 2 and matches the stored 2, instead of rebuilding the targets every frame.
    samples = std::clamp(samples, 1, std::max(maxSamples, 1));
    if (targets && targets->width == width && targets->height == height &&
        targets->output == output && targets->samples == samples) {
        return;
    }
    if (targets) {
        targets->Release();
    }
    targets = std::make_unique<Targets>();
    Targets& t = *targets;
    t.width = width;
    t.height = height;
    t.output = output;
    t.samples = samples;
    // Division rounds down, so a window 1281 wide gets 640, and the lower bound of 1 keeps a
    // one-pixel window from asking for an empty texture.
    const int divisor = output == Look::Output::File ? 1 : windowOcclusionDivisor;
    t.occlusionWidth = std::max(width / divisor, 1);
    t.occlusionHeight = std::max(height / divisor, 1);

    // Edge smoothing samples colour between texels, hence the linear filter. Depths need 32-bit
    // floats because nothingDistance, 1e30, is far beyond a half float's range.
    t.colour = NewTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height, GL_LINEAR);
    t.eyeDepth = NewTexture(GL_R32F, GL_RED, GL_FLOAT, width, height, GL_NEAREST);
    t.resolved = NewFramebuffer();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, t.eyeDepth, 0);
    if (t.samples > 1) {
        t.scene = NewFramebuffer();
        t.sceneColour = NewRenderbuffer(GL_RGBA8, t.samples, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  t.sceneColour);
        t.sceneEyeDepth = NewRenderbuffer(GL_R32F, t.samples, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER,
                                  t.sceneEyeDepth);
    } else {
        t.scene = t.resolved;
    }
    // The scene's framebuffer is still the bound one in both cases, so depth goes there. Its
    // sample count must equal that of the colour attachments, or the framebuffer is incomplete.
    t.depth = NewRenderbuffer(GL_DEPTH_COMPONENT24, t.samples > 1 ? t.samples : 0, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // Linear filtering matters to the blur, which samples halfway between texels and so averages
    // four of them per fetch.
    t.occlusion =
        NewTexture(GL_RG32F, GL_RG, GL_FLOAT, t.occlusionWidth, t.occlusionHeight, GL_LINEAR);
    t.occlusionTarget = NewFramebuffer();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.occlusion, 0);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    t.blurred =
        NewTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, t.occlusionWidth, t.occlusionHeight, GL_LINEAR);
    t.blurTarget = NewFramebuffer();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.blurred, 0);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Done before the check, so that after a failure too the caller's framebuffer is bound again.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));
    if (!complete) {
        std::cerr << "Error: the studio look's targets cannot be made at " << width << 'x' << height
                  << "; the frame is drawn in the classic look" << std::endl;
        targets->Release();
        targets.reset();
    }
}

void StudioLook::DrawSky() const {
    // The sky lies exactly at depth 1, equal to the cleared value, and GL_LESS would reject it
    // everywhere. The depth test itself must already be enabled.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    // The second target must receive nothingDistance, by which the occlusion pass recognises sky
    // and leaves it unshadowed.
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    sky->Use();
    glUniform2fv(sky->At("inverseFocal"), 1, inverseFocal);
    glUniform3fv(sky->At("up"), 1, up);
    glUniform3fv(sky->At("toLight"), 1, toLight);
    glUniform3fv(sky->At("zenithColour"), 1, zenith);
    glUniform3fv(sky->At("horizonColour"), 1, horizon);
    glUniform3fv(sky->At("belowColour"), 1, below);
    glUniform3fv(sky->At("glowColour"), 1, glow);
    glUniform1f(sky->At("nothingDistance"), nothingDistance);
    glUniform1i(sky->At("gradient"), look.Has(Look::sky) ? 1 : 0);
    glUniform2i(sky->At("cells"), skyCells[0], skyCells[1]);
    glBindVertexArray(emptyVertexArray);
    // Two triangles per cell: 6 × 32 × 24 = 4608 vertices, which must agree with the `cells`
    // uniform.
    glDrawArrays(GL_TRIANGLES, 0, 6 * skyCells[0] * skyCells[1]);
    // Set outright, not restored from a saved value: the renderer is expected to draw with
    // GL_LESS.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

// Multisampled colours are averaged, depths too: at an edge the occlusion then sees a depth
// between the two sides, which its blur hides.
void StudioLook::Resolve() const {
    const Targets& t = *targets;
    if (t.samples <= 1) {
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.scene);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolved);
    // One attachment at a time, since a blit copies a single read buffer into every enabled draw
    // buffer. The rectangles are identical because a multisampled blit cannot scale.
    for (GLenum attachment : bothTargets) {
        glReadBuffer(attachment);
        glDrawBuffer(attachment);
        glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void StudioLook::DrawOcclusion() const {
    const Targets& t = *targets;
    const bool forFile = t.output == Look::Output::File;
    // Counted in pixels of the full-size depth texture, even when the occlusion target is half
    // that size. A height of 1000 gives 70 pixels; at focal length 1 the radius per depth is 2 ×
    // 70 / 1000 = 0.14, so 1.4 units at depth 10.
    const float radiusPixels = occlusionRadiusShare * static_cast<float>(t.height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.occlusionTarget);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, t.occlusionWidth, t.occlusionHeight);
    occlusion->Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.eyeDepth);
    glUniform1i(occlusion->At("depths"), 0);
    glUniform2fv(occlusion->At("inverseFocal"), 1, inverseFocal);
    // The texel size of the depth texture being read, not of the target being drawn.
    glUniform2f(occlusion->At("texel"), 1.0f / static_cast<float>(t.width),
                1.0f / static_cast<float>(t.height));
    glUniform1f(occlusion->At("radiusPixels"), radiusPixels);
    // A pixel at depth z covers 2 z / (height × focal length) in the world.
    glUniform1f(occlusion->At("worldRadiusPerDepth"),
                2.0f * radiusPixels / (static_cast<float>(t.height) * focalY));
    glUniform1i(occlusion->At("sampleCount"),
                forFile ? fileOcclusionSamples : windowOcclusionSamples);
    glUniform1f(occlusion->At("strength"), occlusionStrength);
    glUniform1f(occlusion->At("deepest"), occlusionDeepest);
    glUniform1f(occlusion->At("hazeDensity"), hazeDensity);
    glUniform1f(occlusion->At("nothingDistance"), nothingDistance);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Sets no viewport of its own: it relies on running right after DrawOcclusion, whose target has
// the same size.
void StudioLook::DrawBlur() const {
    const Targets& t = *targets;
    glBindFramebuffer(GL_FRAMEBUFFER, t.blurTarget);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    blur->Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.occlusion);
    glUniform1i(blur->At("occlusions"), 0);
    glUniform2f(blur->At("texel"), 1.0f / static_cast<float>(t.occlusionWidth),
                1.0f / static_cast<float>(t.occlusionHeight));
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void StudioLook::DrawComposite() const {
    const Targets& t = *targets;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));
    // Returns to the caller's rectangle, which may start away from the corner and differs from the
    // occlusion's size.
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    composite->Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.colour);
    glActiveTexture(GL_TEXTURE1);
    // Bound even when occlusion is off and the texture was not drawn this frame; the `occluded`
    // uniform then keeps its contents out of the picture.
    glBindTexture(GL_TEXTURE_2D, t.blurred);
    glUniform1i(composite->At("colours"), 0);
    glUniform1i(composite->At("occlusions"), 1);
    glUniform2f(composite->At("texel"), 1.0f / static_cast<float>(t.width),
                1.0f / static_cast<float>(t.height));
    // A file's edges were already averaged by the resolve, so smoothing them here would only blur
    // them a second time.
    const bool postProcessEdges = t.output == Look::Output::Window && look.Has(Look::smoothEdges);
    glUniform1i(composite->At("smoothEdges"), postProcessEdges ? 1 : 0);
    glUniform1i(composite->At("occluded"), look.Has(Look::occlusion) ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}
