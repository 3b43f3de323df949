#include "rendering/FrameRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <string>

#include "models/Model.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/IndexedMesh.h"

namespace {

constexpr int neededGLVersion = 33;
constexpr float opaqueAlpha = 1.1f;
constexpr float lightDiffuse = 0.9f;
constexpr float lightAmbient = 0.3f;
// The fixed-function pipeline's own ambient light of the scene, which the pictures include.
constexpr float sceneAmbient = 0.2f;
// Light 0's specular colour, which the pictures have always kept at its initial white.
constexpr float lightSpecular = 1.0f;
constexpr float maxShininess = 128.0f;
constexpr float meshLineWidth = 1.0f;

constexpr GLuint positionAt = 0;
constexpr GLuint normalAt = 1;
// A matrix attribute takes one location per column.
constexpr GLuint modelViewAt = 2;
constexpr GLsizei vertexStride = sizeof(IndexedMesh::Vertex);
constexpr GLsizei instanceStride = sizeof(Matrix4);
static_assert(sizeof(Matrix4) == 16 * sizeof(float), "matrices are streamed as they are");

// What a mesh without a material is drawn with: the fixed-function pipeline's initial
// material, so its look does not depend on whichever item happened to be drawn before it.
ModelMaterial DefaultMaterial() {
    ModelMaterial material;
    material.shininess = 0.0f;
    material.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    material.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    material.dissolve = 1.0f;
    material.specularLighting = false;
    return material;
}

const ModelMaterial defaultMaterial = DefaultMaterial();

// Lighting per vertex as the fixed-function pipeline does it for one directional light and a
// viewer at infinity: normals through the inverse transpose of the model-view matrix (its
// cofactors, up to the determinant's size) and renormalised; the scene's and the light's
// ambient, the diffuse term, and the specular term where the light reaches the front; the
// colour clamped per vertex and interpolated.
constexpr const char* vertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in mat4 modelView;
uniform mat4 projection;
uniform bool lit;
uniform vec3 toLight;
uniform vec3 halfway;
uniform vec4 unlitColour;
uniform vec4 baseColour;
uniform vec3 diffuseProduct;
uniform vec3 specularProduct;
uniform float shininess;
out vec4 colour;

void main() {
    gl_Position = projection * (modelView * vec4(position, 1.0));
    if (!lit) {
        colour = clamp(unlitColour, 0.0, 1.0);
        return;
    }
    vec3 c0 = modelView[0].xyz;
    vec3 c1 = modelView[1].xyz;
    vec3 c2 = modelView[2].xyz;
    vec3 across = cross(c1, c2);
    float handedness = dot(c0, across) < 0.0 ? -1.0 : 1.0;
    vec3 n = normalize(mat3(across, cross(c2, c0), cross(c0, c1)) * normal) * handedness;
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
out vec4 fragment;

void main() {
    fragment = colour;
}
)";

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

}  // namespace

// The shaders and where their uniforms are.
class FrameRenderer::Program {
public:
    // Returns what went wrong, or an empty string.
    std::string Build() {
        name = glCreateProgram();
        for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertexSource},
                                           std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint compiled = GL_FALSE;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (compiled != GL_TRUE) {
                const std::string log = ShaderLog(shader);
                glDeleteShader(shader);
                return "a shader does not compile: " + log;
            }
            glAttachShader(name, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(name);
        GLint linked = GL_FALSE;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            return "the shaders do not link";
        }
        projection = glGetUniformLocation(name, "projection");
        lit = glGetUniformLocation(name, "lit");
        toLight = glGetUniformLocation(name, "toLight");
        halfway = glGetUniformLocation(name, "halfway");
        unlitColour = glGetUniformLocation(name, "unlitColour");
        baseColour = glGetUniformLocation(name, "baseColour");
        diffuseProduct = glGetUniformLocation(name, "diffuseProduct");
        specularProduct = glGetUniformLocation(name, "specularProduct");
        shininess = glGetUniformLocation(name, "shininess");
        return "";
    }

    void Release() {
        glDeleteProgram(name);
        name = 0;
    }

    // The light given as a direction in eye coordinates, w = 0.
    void SetFrame(const Matrix4& projectionMatrix, const Vector4& light) const {
        glUseProgram(name);
        glUniformMatrix4fv(projection, 1, GL_FALSE, projectionMatrix.Data());
        const Vector4 direction = Normalize4(light);
        glUniform3f(toLight, direction.x, direction.y, direction.z);
        // The viewer at infinity looks along -z: the half-way vector between it and the light.
        const Vector4 half =
            Normalize4(Vector4{direction.x, direction.y, direction.z + 1.0f, 0.0f});
        glUniform3f(halfway, half.x, half.y, half.z);
    }

    void SetMaterial(const ModelMaterial& material, bool lighting) const {
        glUniform1i(lit, lighting ? 1 : 0);
        if (!lighting) {
            glUniform4fv(unlitColour, 1, material.ambient.data());
            return;
        }
        const auto& ambient = material.ambient;
        const auto& diffuse = material.diffuse;
        glUniform4f(baseColour, ambient[0] * sceneAmbient + ambient[0] * lightAmbient,
                    ambient[1] * sceneAmbient + ambient[1] * lightAmbient,
                    ambient[2] * sceneAmbient + ambient[2] * lightAmbient, diffuse[3]);
        glUniform3f(diffuseProduct, diffuse[0] * lightDiffuse, diffuse[1] * lightDiffuse,
                    diffuse[2] * lightDiffuse);
        if (material.specularLighting) {
            const auto& specular = material.specular;
            glUniform3f(specularProduct, specular[0] * lightSpecular, specular[1] * lightSpecular,
                        specular[2] * lightSpecular);
            glUniform1f(shininess, std::clamp(material.shininess, 0.0f, maxShininess));
        } else {
            glUniform3f(specularProduct, 0.0f, 0.0f, 0.0f);
        }
    }

private:
    GLuint name = 0;
    GLint projection = -1;
    GLint lit = -1;
    GLint toLight = -1;
    GLint halfway = -1;
    GLint unlitColour = -1;
    GLint baseColour = -1;
    GLint diffuseProduct = -1;
    GLint specularProduct = -1;
    GLint shininess = -1;
};

FrameRenderer::FrameRenderer() = default;
FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::Render(GraphicsFrame& frame, const Matrix4& projection) {
    drawCalls = 0;
    if (!Ready()) {
        return;
    }
    ++frameNumber;
    batches.Plan(frame);
    const auto& clearColour = frame.ClearColour();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SetUpState(frame, projection);
    StreamInstances(frame);
    StreamLines();
    for (const DrawBatches::Batch& batch : batches.Batches()) {
        Draw(batch);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glFlush();
    meshes.ReleaseIdle(frameNumber);
}

void FrameRenderer::ReleaseBuffers() {
    meshes.ReleaseAll();
    if (readiness != Readiness::Ready) {
        return;
    }
    const GLuint buffers[] = {instanceBuffer, lineBuffer};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vertexArray);
    program->Release();
    readiness = Readiness::Unchecked;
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
    program = std::make_unique<Program>();
    const std::string problem = program->Build();
    if (!problem.empty()) {
        program->Release();
        std::cerr << "Error: nothing is drawn: " << problem << std::endl;
        return false;
    }
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(vertexArray);
    glEnableVertexAttribArray(positionAt);
    glEnableVertexAttribArray(normalAt);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(modelViewAt + column);
        glVertexAttribDivisor(modelViewAt + column, 1);
    }
    glBindVertexArray(0);
    readiness = Readiness::Ready;
    return true;
}

void FrameRenderer::SetUpState(const GraphicsFrame& frame, const Matrix4& projection) {
    levelStarted = false;
    materialApplied = false;
    nextLine = 0;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    program->SetFrame(projection, frame.Light());
    glBindVertexArray(vertexArray);
}

void FrameRenderer::StreamInstances(const GraphicsFrame& frame) {
    const auto matrices = batches.InstanceMatrices();
    const auto bytes = static_cast<GLsizeiptr>(matrices.size() * sizeof(Matrix4));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // A new store each frame, so the driver need not wait for the last frame's drawing.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    if (bytes == 0) {
        return;
    }
    auto* stream = static_cast<Matrix4*>(glMapBufferRange(
        GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (stream == nullptr) {
        return;
    }
    for (std::uint32_t index : matrices) {
        std::memcpy(stream++, &frame.GetMatrix(index), sizeof(Matrix4));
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

void FrameRenderer::Draw(const DrawBatches::Batch& batch) {
    const DrawItem& item = *batch.item;
    if (!levelStarted || item.scaleLevel != currentScaleLevel) {
        StartScaleLevel(item.scaleLevel);
    }
    if (!materialApplied || item.material != currentMaterial || item.lighting != lighting) {
        ApplyMaterial(item.material, item.lighting);
    }
    SetBlending(item.alpha);
    if (item.kind == DrawItem::lineKind) {
        DrawLine(batch);
    } else {
        DrawMesh(batch);
    }
}

void FrameRenderer::StartScaleLevel(int scaleLevel) {
    // Each level is drawn over everything of the levels before it.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    lastAlpha = opaqueAlpha;
    glClear(GL_DEPTH_BUFFER_BIT);
    levelStarted = true;
    currentScaleLevel = scaleLevel;
}

void FrameRenderer::ApplyMaterial(const ModelMaterial* material, bool itemLighting) {
    program->SetMaterial(material != nullptr ? *material : defaultMaterial, itemLighting);
    materialApplied = true;
    currentMaterial = material;
    lighting = itemLighting;
}

void FrameRenderer::SetBlending(float alpha) {
    const bool opaque = alpha >= 1.0f;
    if (lastAlpha < 1.0f && opaque) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (lastAlpha >= 1.0f && !opaque) {
        // Transparent items blend by a constant factor and leave depth alone.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    }
    if (!opaque && alpha != lastAlpha) {
        glBlendColor(1.0f, 1.0f, 1.0f, alpha);
    }
    lastAlpha = opaque ? opaqueAlpha : alpha;
}

void FrameRenderer::DrawLine(const DrawBatches::Batch& batch) {
    glLineWidth(batch.item->lineWidth);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glVertexAttribPointer(positionAt, 3, GL_FLOAT, GL_FALSE, vertexStride, nullptr);
    glVertexAttribPointer(normalAt, 3, GL_FLOAT, GL_FALSE, vertexStride,
                          reinterpret_cast<const void*>(offsetof(IndexedMesh::Vertex, normal)));
    PointInstancesAt(batch.firstInstance);
    glDrawArraysInstanced(GL_LINES, static_cast<GLint>(2 * nextLine++), 2, 1);
    ++drawCalls;
}

void FrameRenderer::DrawMesh(const DrawBatches::Batch& batch) {
    const DrawItem& item = *batch.item;
    const MeshBuffers::Uploaded& mesh = meshes.For(*item.mesh, frameNumber);
    if (mesh.indexCount == 0) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glVertexAttribPointer(positionAt, 3, GL_FLOAT, GL_FALSE, vertexStride, nullptr);
    glVertexAttribPointer(normalAt, 3, GL_FLOAT, GL_FALSE, vertexStride,
                          reinterpret_cast<const void*>(offsetof(IndexedMesh::Vertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    PointInstancesAt(batch.firstInstance);
    if (item.asLines) {
        glLineWidth(meshLineWidth);
    }
    // In line mode the same corners are taken two at a time.
    glDrawElementsInstanced(item.asLines ? GL_LINES : GL_TRIANGLES, mesh.indexCount, mesh.indexType,
                            nullptr, static_cast<GLsizei>(batch.instanceCount));
    ++drawCalls;
}

void FrameRenderer::PointInstancesAt(std::uint32_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t offset = static_cast<std::size_t>(firstInstance) * instanceStride;
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(modelViewAt + column, 4, GL_FLOAT, GL_FALSE, instanceStride,
                              reinterpret_cast<const void*>(offset + column * sizeof(float) * 4));
    }
}
