// frame-render [world...] [--repeats N] [--frames N]: draws frames recorded along a flight into
// each example world (or the worlds named), off-screen at 1024x768, through the renderer and
// through the limit case: every triangle of the frame already transformed into one buffer and
// drawn with a single call, side by side. The last line is the renderer's time over the single
// draw's, summed over all frames drawn.
#include "RecordedFrames.h"
#include "math/Matrix.h"
#include "models/IndexedMesh.h"
#include "models/Model.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/ShaderProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The limit case: every triangle of a frame transformed into eye space on the CPU, lit there
// with the frame's light, and drawn from one buffer with one call.
class OneDraw {
public:
    OneDraw() {
        std::string problem;
        program = LinkShaderProgram(vertexSource, fragmentSource, problem);
        if (program == 0) {
            throw std::runtime_error("the limit case cannot draw: " + problem);
        }
        projectionAt = glGetUniformLocation(program, "projection");
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &buffer);
        glGenBuffers(1, &indexBuffer);
    }
    ~OneDraw() {
        glDeleteBuffers(1, &indexBuffer);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    OneDraw(const OneDraw&) = delete;
    OneDraw& operator=(const OneDraw&) = delete;

    // Transforms and lights the vertices of the frame's meshes into one buffer, and their
    // triangles into one index list; returns the triangles.
    std::size_t Prepare(GraphicsFrame& frame) {
        std::vector<Corner> corners;
        std::vector<std::uint32_t> indices;
        const Vector4 light = Normalize4(frame.Light());
        for (const DrawItem* item : frame.OrderedItems()) {
            if (item->kind != DrawItem::meshKind || item->mesh == nullptr || item->asLines) {
                continue;
            }
            auto cached = indexedMeshes.find(item->mesh);
            if (cached == indexedMeshes.end()) {
                cached = indexedMeshes.emplace(item->mesh, IndexCorners(*item->mesh)).first;
            }
            const IndexedMesh& mesh = cached->second;
            const auto first = static_cast<std::uint32_t>(corners.size());
            for (std::uint32_t index : mesh.indices) {
                indices.push_back(first + index);
            }
            const float* e = frame.GetMatrix(item->matrixIndex).Data();
            for (const IndexedMesh::Vertex& vertex : mesh.vertices) {
                corners.push_back(Light(vertex, e, light, item->material));
            }
        }
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Corner)),
                     corners.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Corner), nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Corner),
                              reinterpret_cast<const void*>(offsetof(Corner, colour)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        indexCount = indices.size();
        return indexCount / 3;
    }

    void Draw(const GraphicsFrame& frame, const Matrix4& projection) {
        const auto& clear = frame.ClearColour();
        glClearColor(clear[0], clear[1], clear[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glUseProgram(program);
        glUniformMatrix4fv(projectionAt, 1, GL_FALSE, projection.Data());
        glBindVertexArray(vertexArray);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glUseProgram(0);
    }

private:
    struct Corner {
        float position[3];
        std::uint8_t colour[4];
    };

    // The vertex in eye space with its diffuse and ambient light, as one directional light
    // gives it.
    static Corner Light(const IndexedMesh::Vertex& vertex, const float* e, const Vector4& light,
                        const ModelMaterial* material) {
        const auto& v = vertex.position;
        const auto& n = vertex.normal;
        Corner corner;
        for (int r = 0; r < 3; ++r) {
            corner.position[r] = e[r] * v[0] + e[4 + r] * v[1] + e[8 + r] * v[2] + e[12 + r];
        }
        const float nx = e[0] * n[0] + e[4] * n[1] + e[8] * n[2];
        const float ny = e[1] * n[0] + e[5] * n[1] + e[9] * n[2];
        const float nz = e[2] * n[0] + e[6] * n[1] + e[10] * n[2];
        const float length = std::max(std::sqrt(nx * nx + ny * ny + nz * nz), 1e-20f);
        const float lit = std::max(0.0f, (nx * light.x + ny * light.y + nz * light.z) / length);
        for (int k = 0; k < 3; ++k) {
            const float ambient = material != nullptr ? material->ambient[k] : 0.2f;
            const float diffuse = material != nullptr ? material->diffuse[k] : 0.8f;
            const float value = std::min(1.0f, 0.5f * ambient + 0.9f * lit * diffuse);
            corner.colour[k] = static_cast<std::uint8_t>(value * 255.0f + 0.5f);
        }
        corner.colour[3] = 255;
        return corner;
    }
    static constexpr const char* vertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
uniform mat4 projection;
out vec4 shade;
void main() {
    gl_Position = projection * vec4(position, 1.0);
    shade = colour;
})";
    static constexpr const char* fragmentSource = R"(#version 330 core
in vec4 shade;
out vec4 fragment;
void main() {
    fragment = shade;
})";

    GLuint program = 0;
    GLint projectionAt = -1;
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint indexBuffer = 0;
    std::size_t indexCount = 0;
    std::unordered_map<const Model::Mesh*, IndexedMesh> indexedMeshes;
};

struct WorldFigures {
    double rendererSeconds = 0;
    double oneDrawSeconds = 0;
};

// Draws each recorded frame of the world `repeats` times through each, keeping each frame's
// best time, and prints the world's line.
WorldFigures DrawWorld(const std::filesystem::path& world, RecordedFrames& bench) {
    const ExampleFrames recorded = bench.Record(world);
    FrameRenderer renderer;
    OneDraw oneDraw;
    WorldFigures figures;
    double issueSeconds = 0;
    double items = 0, drawCalls = 0, triangles = 0;
    for (const ExampleFrames::Recorded& kept : recorded.Frames()) {
        GraphicsFrame& frame = *kept.frame;
        triangles += static_cast<double>(oneDraw.Prepare(frame));
        // The first drawing uploads the frame's meshes; later frames of a flight find them.
        renderer.Render(frame, kept.projection);
        bench.context.Pixel(0, 0);
        double bestRender = 1e9, bestIssue = 1e9, bestOne = 1e9;
        for (int r = 0; r < bench.repeats; ++r) {
            auto start = Clock::now();
            renderer.Render(frame, kept.projection);
            bestIssue = std::min(bestIssue, Seconds(start));
            bench.context.Pixel(0, 0);  // waits until the drawing is finished
            bestRender = std::min(bestRender, Seconds(start));
            start = Clock::now();
            oneDraw.Draw(frame, kept.projection);
            bench.context.Pixel(0, 0);
            bestOne = std::min(bestOne, Seconds(start));
        }
        figures.rendererSeconds += bestRender;
        figures.oneDrawSeconds += bestOne;
        issueSeconds += bestIssue;
        items += frame.ItemCount();
        drawCalls += static_cast<double>(renderer.DrawCalls());
    }
    const double frames = static_cast<double>(std::max<std::size_t>(recorded.Frames().size(), 1));
    std::printf(
        "%s: %zu frames; per frame %.0f items, %.0f triangles, %.0f draw calls; "
        "renderer %.1f ms (issuing %.0f ns per item), one draw %.1f ms; ratio %.2f\n",
        world.filename().string().c_str(), recorded.Frames().size(), items / frames,
        triangles / frames, drawCalls / frames, 1e3 * figures.rendererSeconds / frames,
        items > 0 ? 1e9 * issueSeconds / items : 0.0, 1e3 * figures.oneDrawSeconds / frames,
        figures.rendererSeconds / std::max(figures.oneDrawSeconds, 1e-12));
    std::fflush(stdout);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    RecordedFrames bench(argc, argv);
    WorldFigures all;
    for (const auto& world : bench.worlds) {
        const WorldFigures figures = DrawWorld(world, bench);
        all.rendererSeconds += figures.rendererSeconds;
        all.oneDrawSeconds += figures.oneDrawSeconds;
    }
    std::printf("ratio to one draw: %.2f\n",
                all.rendererSeconds / std::max(all.oneDrawSeconds, 1e-12));
    return 0;
}
