#include "rendering/FrameRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Check.h"
#include "models/IndexedMesh.h"
#include "models/Model.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/InstanceAttributes.h"
#include "rendering/ShaderProgram.h"
#include "rendering/StudioLook.h"
#include "rendering/StudioShaders.h"

namespace {

constexpr int neededGLVersion = 33;

// How strongly the light and the ambient light act on a material's colours.
struct LightTerms {
    // The scene's own ambient light and the light's ambient part, times the ambient colour.
    float sceneAmbient;
    float lightAmbient;
    float lightDiffuse;
    // Whether light from the sky and the ground (StudioLook) adds to them, times the diffuse
    // colour.
    bool hemisphere;
};
// The fixed-function pipeline's: light 0's ambient and diffuse parts and the scene's ambient
// light, which the pictures include.
constexpr LightTerms classicTerms{0.2f, 0.3f, 0.9f, false};
// Under a sky, most of the ambient light comes from the hemisphere, weighed by the diffuse
// colour; the sun is a little weaker so that lit faces keep their colour.
constexpr LightTerms studioTerms{0.1f, 0.1f, 0.7f, true};
// Light 0's specular colour, which the pictures have always kept at its initial white.
constexpr float lightSpecular = 1.0f;
constexpr float maxShininess = 128.0f;
constexpr float meshLineWidth = 1.0f;
// A piece split inside a mesh ends on a whole triangle and, in line mode, a whole segment.
constexpr std::int64_t cornersPerRun = 6;

using InstanceAttributes::alphaAt;
using InstanceAttributes::modelViewProjectionAt;
using InstanceAttributes::normalAt;
using InstanceAttributes::normalMatrixAt;
using InstanceAttributes::positionAt;
constexpr GLsizei vertexStride = sizeof(IndexedMesh::Vertex);

// What each instance streams: the projection times its model-view matrix (the fixed-function
// pipeline, too, multiplies them before transforming vertices), the matrix that turns its
// normals into eye space, and the alpha it blends by when transparent.
struct Instance {
    float modelViewProjection[16];
    float normalMatrix[9];
    float alpha;
};
constexpr GLsizei instanceStride = sizeof(Instance);

// The inverse transpose of the model-view matrix's upper 3x3 block up to a positive factor:
// the block's cofactors, negated for a mirroring block. Normals are renormalised after it.
void WriteNormalMatrix(const Matrix4& modelView, float* normalMatrix) {
    const float* m = modelView.Data();
    const float c0[3] = {m[0], m[1], m[2]};
    const float c1[3] = {m[4], m[5], m[6]};
    const float c2[3] = {m[8], m[9], m[10]};
    const auto cross = [](const float* a, const float* b, float* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    cross(c1, c2, normalMatrix);
    cross(c2, c0, normalMatrix + 3);
    cross(c0, c1, normalMatrix + 6);
    const float determinant =
        c0[0] * normalMatrix[0] + c0[1] * normalMatrix[1] + c0[2] * normalMatrix[2];
    if (determinant < 0.0f) {
        for (int i = 0; i < 9; ++i) {
            normalMatrix[i] = -normalMatrix[i];
        }
    }
}

ModelMaterial MakeDefaultMaterial() {
    ModelMaterial material;
    material.shininess = 0.0f;
    material.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    material.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    material.dissolve = 1.0f;
    material.specularLighting = false;
    return material;
}

const ModelMaterial defaultMaterial = MakeDefaultMaterial();

// Lighting per vertex as the fixed-function pipeline does it for one directional light and a
// viewer at infinity: normals into eye space and renormalised; the scene's and the light's
// ambient, the diffuse term, and the specular term where the light reaches the front; the
// colour clamped per vertex and interpolated.
constexpr const char* vertexBody = R"(
uniform bool lit;
uniform vec3 toLight;
uniform vec3 halfway;
uniform vec4 unlitColour;
uniform vec4 baseColour;
uniform vec3 diffuseProduct;
uniform vec3 specularProduct;
uniform float shininess;
out vec4 colour;
flat out float alpha;

void main() {
    alpha = instanceAlpha;
    gl_Position = modelViewProjection * vec4(position, 1.0);
    if (!lit) {
        colour = clamp(unlitColour, 0.0, 1.0);
        return;
    }
    vec3 n = normalize(normalMatrix * normal);
    float toLightness = dot(n, toLight);
    vec3 rgb = baseColour.rgb + max(toLightness, 0.0) * diffuseProduct;
    float towardsHalfway = dot(n, halfway);
    if (toLightness > 0.0 && towardsHalfway > 0.0) {
        rgb += pow(towardsHalfway, shininess) * specularProduct;
    }
    colour = clamp(vec4(rgb, baseColour.a), 0.0, 1.0);
}
)";

constexpr const char* fragmentSource = R"(#version 330 core
in vec4 colour;
flat in float alpha;
out vec4 fragment;

void main() {
    fragment = vec4(colour.rgb, alpha);
}
)";

}  // namespace

// The shaders and where their uniforms are: one program, or several that differ only in what
// their materials need (the studio look's highlights), each material drawn with its own. All
// of them take the frame's and the scale level's uniforms alike.
class FrameRenderer::Program {
public:
    // One fragment shader draws every material, or three draw the lit, the shiny and the unlit
    // ones, in the order of StudioShaders::SceneMaterial.
    Program(std::string vertexSource, std::vector<std::string> fragmentSources,
            const LightTerms& terms)
        : vertexSource(std::move(vertexSource)),
          fragmentSources(std::move(fragmentSources)),
          terms(terms) {}

    // Returns what went wrong, or an empty string.
    std::string Build() {
        for (const std::string& fragmentSource : fragmentSources) {
            std::string problem;
            Variant variant;
            variant.name = LinkShaderProgram(vertexSource.c_str(), fragmentSource.c_str(), problem);
            if (variant.name == 0) {
                Release();
                return problem;
            }
            variant.Locate();
            variants.push_back(variant);
        }
        current = &variants.front();
        return "";
    }

    void Release() {
        for (const Variant& variant : variants) {
            glDeleteProgram(variant.name);
        }
        variants.clear();
        current = nullptr;
    }

    // Calls `set(variant)` with each variant's program in use, then uses the current one
    // again: the material applied last stays applied.
    template <typename Set>
    void ForEachVariant(Set set) {
        for (const Variant& variant : variants) {
            glUseProgram(variant.name);
            set(variant);
        }
        glUseProgram(current->name);
    }

    // Gives the frame's own uniforms to every variant (`setScene` their names for the rest),
    // before any material is applied.
    // The light given as a direction in eye coordinates, w = 0.
    template <typename SetScene>
    void SetFrame(const Vector4& light, SetScene setScene) {
        const Vector4 direction = Normalize4(light);
        // The viewer at infinity looks along -z: the half-way vector between it and the light.
        const Vector4 half =
            Normalize4(Vector4{direction.x, direction.y, direction.z + 1.0f, 0.0f});
        current = &variants.front();
        ForEachVariant([&](const Variant& variant) {
            glUniform3f(variant.toLight, direction.x, direction.y, direction.z);
            glUniform3f(variant.halfway, half.x, half.y, half.z);
            setScene(variant.name);
        });
    }

    void SetMaterial(const ModelMaterial& material, bool lighting) {
        using StudioShaders::SceneMaterial;
        const SceneMaterial kind = !lighting                   ? SceneMaterial::unlit
                                   : material.specularLighting ? SceneMaterial::shiny
                                                               : SceneMaterial::lit;
        const Variant& variant =
            variants.size() == 1 ? variants.front() : variants[static_cast<std::size_t>(kind)];
        if (&variant != current) {
            current = &variant;
            glUseProgram(variant.name);
        }
        glUniform1i(variant.lit, lighting ? 1 : 0);
        if (!lighting) {
            glUniform4fv(variant.unlitColour, 1, material.ambient.data());
            return;
        }
        const auto& ambient = material.ambient;
        const auto& diffuse = material.diffuse;
        const float sceneAmbient = terms.sceneAmbient;
        const float lightAmbient = terms.lightAmbient;
        const float lightDiffuse = terms.lightDiffuse;
        float base[3];
        float hemisphereSlope[3] = {0.0f, 0.0f, 0.0f};
        for (int c = 0; c < 3; ++c) {
            base[c] = ambient[c] * sceneAmbient + ambient[c] * lightAmbient;
            if (terms.hemisphere) {
                const float sky = StudioLook::skyLight[c];
                const float ground = StudioLook::groundLight[c];
                base[c] += 0.5f * (sky + ground) * diffuse[c];
                hemisphereSlope[c] = 0.5f * (sky - ground) * diffuse[c];
            }
        }
        glUniform4f(variant.baseColour, base[0], base[1], base[2], diffuse[3]);
        glUniform3f(variant.diffuseProduct, diffuse[0] * lightDiffuse, diffuse[1] * lightDiffuse,
                    diffuse[2] * lightDiffuse);
        glUniform3fv(variant.hemisphereSlope, 1, hemisphereSlope);
        if (material.specularLighting) {
            const auto& specular = material.specular;
            glUniform3f(variant.specularProduct, specular[0] * lightSpecular,
                        specular[1] * lightSpecular, specular[2] * lightSpecular);
            glUniform1f(variant.shininess, std::clamp(material.shininess, 0.0f, maxShininess));
        } else {
            glUniform3f(variant.specularProduct, 0.0f, 0.0f, 0.0f);
        }
    }

    // Uses the current variant's program again, after another pass's.
    void UseCurrent() const { glUseProgram(current->name); }

    void SetLevelScale(double scale) {
        ForEachVariant([scale](const Variant& variant) {
            glUniform1f(variant.levelScale, static_cast<float>(scale));
        });
    }

private:
    struct Variant {
        GLuint name = 0;
        GLint lit = -1;
        GLint toLight = -1;
        GLint halfway = -1;
        GLint unlitColour = -1;
        GLint baseColour = -1;
        GLint diffuseProduct = -1;
        GLint specularProduct = -1;
        GLint shininess = -1;
        GLint hemisphereSlope = -1;
        GLint levelScale = -1;

        void Locate() {
            lit = glGetUniformLocation(name, "lit");
            toLight = glGetUniformLocation(name, "toLight");
            halfway = glGetUniformLocation(name, "halfway");
            unlitColour = glGetUniformLocation(name, "unlitColour");
            baseColour = glGetUniformLocation(name, "baseColour");
            diffuseProduct = glGetUniformLocation(name, "diffuseProduct");
            specularProduct = glGetUniformLocation(name, "specularProduct");
            shininess = glGetUniformLocation(name, "shininess");
            // Only in the studio's scene programs; a location of -1 makes their calls no-ops.
            hemisphereSlope = glGetUniformLocation(name, "hemisphereSlope");
            levelScale = glGetUniformLocation(name, "levelScale");
        }
    };

    std::string vertexSource;
    std::vector<std::string> fragmentSources;
    LightTerms terms;
    std::vector<Variant> variants;
    const Variant* current = nullptr;
};

FrameRenderer::FrameRenderer(std::uint64_t idleFrames, std::int64_t pieceTriangles)
    : meshes(idleFrames), cornersPerPiece(3 * std::max<std::int64_t>(pieceTriangles, 1)) {}

const ModelMaterial& FrameRenderer::DefaultMaterial() {
    return defaultMaterial;
}

FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::CheckOwningThread() {
    const std::thread::id caller = std::this_thread::get_id();
    if (owningThread == std::thread::id()) {
        owningThread = caller;
    }
    TESSARY_CHECK(caller == owningThread, caller, owningThread);
}

bool FrameRenderer::Render(GraphicsFrame& frame, const Matrix4& projection,
                           const std::atomic<bool>* stop) {
    CheckOwningThread();
    drawCalls = 0;
    if (!Ready()) {
        return true;
    }
    ++frameNumber;
    batches.Plan(frame);
    drawnFrame = &frame;
    inStudio =
        frame.GetLook().style == Look::Style::Studio && studio && studio->Begin(frame, projection);
    program = inStudio ? studioProgram.get() : classicProgram.get();
    if (!inStudio) {
        const auto& clearColour = frame.ClearColour();
        glClearColor(clearColour[0], clearColour[1], clearColour[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    SetUpState(frame);
    StreamInstances(frame, projection);
    StreamLines();
    stopFlag = stop;
    const bool whole = inStudio ? DrawNearestLevelsFirst() : DrawInPlannedOrder();
    ForgetPieces();
    // A frame given up is finished as any other, so the state the next frame starts from is
    // the same; what is drawn is never shown.
    if (inStudio) {
        studio->Finish();
    }
    drawnFrame = nullptr;
    glBindVertexArray(0);
    glUseProgram(0);
    glFlush();
    meshes.ReleaseIdle(frameNumber);
    return whole;
}

void FrameRenderer::ReleaseBuffers() {
    CheckOwningThread();
    owningThread = std::thread::id();
    meshes.ReleaseAll();
    if (readiness != Readiness::Ready) {
        return;
    }
    const GLuint buffers[] = {instanceBuffer, lineBuffer};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vertexArray);
    classicProgram->Release();
    if (studio) {
        studioProgram->Release();
        studio->Release();
        studio.reset();
    }
    readiness = Readiness::Unchecked;
}

// Without the studio's shaders its frames are drawn in the classic look.
void FrameRenderer::PrepareStudio() {
    studioProgram = std::make_unique<Program>(
        StudioShaders::SceneVertex(),
        std::vector{StudioShaders::SceneFragment(StudioShaders::SceneMaterial::lit),
                    StudioShaders::SceneFragment(StudioShaders::SceneMaterial::shiny),
                    StudioShaders::SceneFragment(StudioShaders::SceneMaterial::unlit)},
        studioTerms);
    studio = std::make_unique<StudioLook>();
    std::string problem = studioProgram->Build();
    if (problem.empty()) {
        problem = studio->Build();
    }
    if (!problem.empty()) {
        studioProgram->Release();
        studio->Release();
        studio.reset();
        std::cerr << "Error: the studio look is drawn as the classic one: " << problem << std::endl;
    }
}

bool FrameRenderer::Ready() {
    if (readiness != Readiness::Unchecked) {
        return readiness == Readiness::Ready;
    }
    readiness = Readiness::Unable;
    const int version = epoxy_gl_version();
    if (version < neededGLVersion) {
        std::cerr << "Error: drawing needs OpenGL 3.3, and this context offers only "
                  << version / 10 << '.' << version % 10 << "; nothing is drawn" << std::endl;
        return false;
    }
    classicProgram =
        std::make_unique<Program>(InstanceAttributes::VertexShader(vertexBody),
                                  std::vector<std::string>{fragmentSource}, classicTerms);
    const std::string problem = classicProgram->Build();
    if (!problem.empty()) {
        classicProgram->Release();
        std::cerr << "Error: nothing is drawn: " << problem << std::endl;
        return false;
    }
    PrepareStudio();
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(vertexArray);
    glEnableVertexAttribArray(positionAt);
    glEnableVertexAttribArray(normalAt);
    EnableInstanceMatrix(modelViewProjectionAt, 4);
    EnableInstanceMatrix(normalMatrixAt, 3);
    glEnableVertexAttribArray(alphaAt);
    glVertexAttribDivisor(alphaAt, 1);
    glBindVertexArray(0);
    readiness = Readiness::Ready;
    return true;
}

void FrameRenderer::SetUpState(const GraphicsFrame& frame) {
    levelStarted = false;
    materialApplied = false;
    nextLine = 0;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    program->SetFrame(frame.Light(), [this](unsigned name) {
        if (inStudio) {
            studio->SetSceneUniforms(name);
        }
    });
    glBindVertexArray(vertexArray);
}

void FrameRenderer::StreamInstances(const GraphicsFrame& frame, const Matrix4& projection) {
    const auto items = batches.InstanceItems();
    const auto bytes = static_cast<GLsizeiptr>(items.size() * sizeof(Instance));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // A new store each frame, so the driver need not wait for the last frame's drawing.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    if (bytes == 0) {
        return;
    }
    auto* stream = static_cast<Instance*>(glMapBufferRange(
        GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (stream == nullptr) {
        return;
    }
    for (const DrawItem* item : items) {
        const Matrix4& modelView = frame.GetMatrix(item->matrixIndex);
        const Matrix4 modelViewProjection = Multiply(projection, modelView);
        std::memcpy(stream->modelViewProjection, modelViewProjection.Data(),
                    sizeof(stream->modelViewProjection));
        WriteNormalMatrix(modelView, stream->normalMatrix);
        stream->alpha = std::min(item->alpha, 1.0f);
        ++stream;
    }
    glUnmapBuffer(GL_ARRAY_BUFFER);
}

// Line items' end points, in the layout of a mesh's vertices, in the order of their batches.
void FrameRenderer::StreamLines() {
    lineVertices.clear();
    for (const DrawBatches::Batch& batch : batches.Batches()) {
        if (batch.item->kind != DrawItem::lineKind) {
            continue;
        }
        for (int end = 0; end < 2; ++end) {
            const Vector4& point = batch.item->lineVertices[end];
            lineVertices.insert(lineVertices.end(), {point.x, point.y, point.z, 0.0f, 0.0f, 1.0f});
        }
    }
    if (lineVertices.empty()) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(float)),
                 lineVertices.data(), GL_STREAM_DRAW);
}

bool FrameRenderer::DrawInPlannedOrder() {
    for (const DrawBatches::Batch& batch : batches.Batches()) {
        if (!levelStarted || batch.item->scaleLevel != currentScaleLevel) {
            StartScaleLevel(batch.item->scaleLevel);
            // Each level is drawn over everything of the levels before it.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        if (!Draw(batch)) {
            return false;
        }
    }
    return true;
}

// The studio's lighting per pixel is what a frame costs a software renderer, so hidden pixels
// are rejected before they are shaded; the classic pictures are drawn as they always were.
bool FrameRenderer::DrawNearestLevelsFirst() {
    levelOrder.Plan(batches.Batches());
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    bool whole = DrawSteps(levelOrder.OpaqueSteps());
    glDepthRange(0.0, 1.0);
    studio->DrawSky();
    glBindVertexArray(vertexArray);
    program->UseCurrent();
    // The next step starts its level again, in its own depth range.
    levelStarted = false;
    whole = whole && DrawSteps(levelOrder.LaterSteps());
    glDepthRange(0.0, 1.0);
    return whole;
}

bool FrameRenderer::DrawSteps(std::span<const LevelDepthOrder::Step> steps) {
    for (const LevelDepthOrder::Step& step : steps) {
        if (!levelStarted || step.batch->item->scaleLevel != currentScaleLevel) {
            StartScaleLevel(step.batch->item->scaleLevel);
            glDepthRange(step.nearDepth, step.farDepth);
        }
        if (!Draw(*step.batch)) {
            return false;
        }
    }
    return true;
}

bool FrameRenderer::Draw(const DrawBatches::Batch& batch) {
    const DrawItem& item = *batch.item;
    if (!materialApplied || item.material != currentMaterial || item.lighting != lighting) {
        ApplyMaterial(item.material, item.lighting);
    }
    SetBlending(item.alpha);
    if (item.kind == DrawItem::lineKind) {
        DrawLine(batch);
        return true;
    }
    return DrawMesh(batch);
}

void FrameRenderer::StartScaleLevel(int scaleLevel) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    blending = false;
    levelStarted = true;
    currentScaleLevel = scaleLevel;
    if (inStudio) {
        glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        program->SetLevelScale(drawnFrame->LevelScale(scaleLevel));
    }
}

void FrameRenderer::ApplyMaterial(const ModelMaterial* material, bool itemLighting) {
    program->SetMaterial(material != nullptr ? *material : defaultMaterial, itemLighting);
    materialApplied = true;
    currentMaterial = material;
    lighting = itemLighting;
}

void FrameRenderer::SetBlending(float alpha) {
    const bool opaque = alpha >= 1.0f;
    if (blending && opaque) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (!blending && !opaque) {
        // Transparent items leave depth alone and blend by their alpha, the same factor for
        // every pixel of an item: each instance hands its own to the fragments it draws.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (inStudio && blending != !opaque) {
        // A transparent item leaves the distances to what is behind it, so the occlusion
        // shades it as the surface it lies over and draws no halo around it.
        const GLboolean write = opaque ? GL_TRUE : GL_FALSE;
        glColorMaski(1, write, write, write, write);
    }
    blending = !opaque;
}

void FrameRenderer::DrawLine(const DrawBatches::Batch& batch) {
    glLineWidth(batch.item->lineWidth);
    PointVerticesAt(lineBuffer);
    PointInstancesAt(batch.firstInstance);
    glDrawArraysInstanced(GL_LINES, static_cast<GLint>(2 * nextLine++), 2, 1);
    ++drawCalls;
}

bool FrameRenderer::DrawMesh(const DrawBatches::Batch& batch) {
    const DrawItem& item = *batch.item;
    const MeshBuffers::Uploaded& mesh = meshes.For(*item.mesh, frameNumber);
    const MeshBuffers::IndexRange range = mesh.Range(item.version);
    if (range.indexCount == 0) {
        return true;
    }
    PointVerticesAt(mesh.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    if (item.asLines) {
        glLineWidth(meshLineWidth);
    }
    // A mirror image's corners wind the other way round on screen; without this its back
    // faces would be the ones drawn.
    glFrontFace(batch.mirrored ? GL_CW : GL_CCW);
    // In line mode the same corners are taken two at a time.
    const GLenum mode = item.asLines ? GL_LINES : GL_TRIANGLES;
    const std::int64_t corners = range.indexCount;
    // Instances are drawn one after another, so a run of them is drawn as a part of the batch
    // exactly as within it.
    for (std::uint32_t drawn = 0; drawn < batch.instanceCount;) {
        const std::int64_t room = cornersPerPiece - cornersInPiece;
        if (corners <= room) {
            const auto instances = static_cast<std::uint32_t>(
                std::min<std::int64_t>(batch.instanceCount - drawn, room / corners));
            PointInstancesAt(batch.firstInstance + drawn);
            glDrawElementsInstanced(mode, range.indexCount, mesh.indexType,
                                    reinterpret_cast<const void*>(range.byteOffset),
                                    static_cast<GLsizei>(instances));
            ++drawCalls;
            cornersInPiece += instances * corners;
            drawn += instances;
        } else {
            if (!DrawInParts(mesh.indexType, range, mode, batch.firstInstance + drawn)) {
                return false;
            }
            ++drawn;
        }
        if (cornersInPiece >= cornersPerPiece && EndPiece()) {
            return false;
        }
    }
    return true;
}

// One instance of a mesh larger than what is left of the piece, in runs of its corners that
// fill the pieces.
bool FrameRenderer::DrawInParts(unsigned indexType, const MeshBuffers::IndexRange& range,
                                unsigned mode, std::uint32_t instance) {
    PointInstancesAt(instance);
    const std::size_t cornerBytes = indexType == GL_UNSIGNED_INT ? 4 : 2;
    const std::int64_t corners = range.indexCount;
    for (std::int64_t first = 0; first < corners;) {
        const std::int64_t room = std::max(
            (cornersPerPiece - cornersInPiece) / cornersPerRun * cornersPerRun, cornersPerRun);
        const std::int64_t run = std::min(corners - first, room);
        glDrawElementsInstanced(
            mode, static_cast<GLsizei>(run), indexType,
            reinterpret_cast<const void*>(range.byteOffset +
                                          static_cast<std::size_t>(first) * cornerBytes),
            1);
        ++drawCalls;
        cornersInPiece += run;
        first += run;
        // The piece that ends with the mesh is ended by the caller.
        if (first < corners && cornersInPiece >= cornersPerPiece && EndPiece()) {
            return false;
        }
    }
    return true;
}

// The driver is given the piece, and the renderer waits until the piece before it has been
// drawn: at most two pieces are in the driver's hands whenever the stop flag is looked at,
// and the driver still has the next piece to draw while this one is being submitted.
bool FrameRenderer::EndPiece() {
    cornersInPiece = 0;
    GLsync submitted = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (lastPiece != nullptr) {
        while (glClientWaitSync(lastPiece, 0, GL_TIMEOUT_IGNORED) == GL_TIMEOUT_EXPIRED) {
        }
        glDeleteSync(lastPiece);
    }
    lastPiece = submitted;
    return stopFlag != nullptr && stopFlag->load();
}

// The last fence goes with its piece, once the driver has drawn it.
void FrameRenderer::ForgetPieces() {
    if (lastPiece != nullptr) {
        glDeleteSync(lastPiece);
        lastPiece = nullptr;
    }
    cornersInPiece = 0;
    stopFlag = nullptr;
}

// Line end points are streamed in the layout of a mesh's vertices, so both are read alike.
void FrameRenderer::PointVerticesAt(unsigned vertexBuffer) {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glVertexAttribPointer(positionAt, 3, GL_FLOAT, GL_FALSE, vertexStride, nullptr);
    glVertexAttribPointer(normalAt, 3, GL_FLOAT, GL_FALSE, vertexStride,
                          reinterpret_cast<const void*>(offsetof(IndexedMesh::Vertex, normal)));
}

void FrameRenderer::PointInstancesAt(std::uint32_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t offset = static_cast<std::size_t>(firstInstance) * instanceStride;
    PointInstanceMatrix(modelViewProjectionAt, 4, instanceStride,
                        offset + offsetof(Instance, modelViewProjection));
    PointInstanceMatrix(normalMatrixAt, 3, instanceStride,
                        offset + offsetof(Instance, normalMatrix));
    glVertexAttribPointer(alphaAt, 1, GL_FLOAT, GL_FALSE, instanceStride,
                          reinterpret_cast<const void*>(offset + offsetof(Instance, alpha)));
}
