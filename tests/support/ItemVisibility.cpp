/*
 * Finds which items of a frame reach the picture by drawing each one in a colour that encodes its
 * number and reading the framebuffer back. Seen() drives it all: it plans the batches, streams a
 * matrix and a number per instance and the end points of lines, splits the batches into runs of
 * one scale level, then marks opaque items in one pass and transparent ones in repeated passes per
 * level. The marking steps rely on instanceItems, lineStarts and levels, which the steps before
 * them fill from the batch plan, so the order of calls is fixed.
 */
#include "tests/support/ItemVisibility.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/Exceptions.h"
#include "models/IndexedMesh.h"
#include "models/Model.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/InstanceAttributes.h"
#include "rendering/ShaderProgram.h"

namespace {

// The vertex shader repeats these locations in its layout qualifiers, so both must change
// together. The matrix fills 1 to 4, which makes 5 the first free one.
constexpr GLuint positionAt = 0;
// A matrix attribute takes one location per column.
constexpr GLuint modelViewProjectionAt = 1;
constexpr GLuint numberAt = 5;
constexpr float meshLineWidth = 1.0f;
// Item numbers fill the red, green and blue channels; 0 is no item.
constexpr std::uint32_t largestNumber = (1u << 24) - 1;

// Uploaded as raw bytes and addressed through offsetof, so the layout here is the layout of the
// instance buffer: 64 bytes of matrix, then the number.
struct Instance {
    float modelViewProjection[16];
    std::uint32_t number;
};
constexpr GLsizei instanceStride = sizeof(Instance);

// Positions are transformed exactly as the renderer's shader does, so depths tie as they do
// in its pictures.
constexpr const char* vertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in mat4 modelViewProjection;
layout(location = 5) in uint number;
flat out uint itemNumber;

void main() {
    gl_Position = modelViewProjection * vec4(position, 1.0);
    itemNumber = number;
}
)";

// Splits the number into bytes, lowest in red: 70000 becomes 112, 17 and 1. Dividing by 255 makes
// an 8-bit channel store exactly that byte.
constexpr const char* fragmentSource = R"(#version 330 core
flat in uint itemNumber;
out vec4 fragment;

void main() {
    uvec3 bytes = uvec3(itemNumber, itemNumber >> 8u, itemNumber >> 16u) & 255u;
    fragment = vec4(vec3(bytes) / 255.0, 1.0);
}
)";

bool IsMesh(const DrawItem& item) {
    return item.kind == DrawItem::meshKind;
}

}  // namespace

class ItemVisibility::Program {
public:
    Program() {
        std::string problem;
        name = LinkShaderProgram(vertexSource, fragmentSource, problem);
        if (name == 0) {
            throw GeneralException("Item numbers cannot be drawn: " + problem);
        }
    }
    GLuint Name() const { return name; }

private:
    GLuint name = 0;
};

ItemVisibility::ItemVisibility(int width, int height) : width(width), height(height) {}

// Defined here because the unique_ptr needs the complete Program to delete it, and the header only
// declares that class.
ItemVisibility::~ItemVisibility() = default;

std::vector<bool> ItemVisibility::Seen(GraphicsFrame& frame, const Matrix4& projection) {
    // Item i is drawn as number i + 1, so the count itself must still fit into 24 bits.
    if (frame.ItemCount() > largestNumber) {
        throw std::length_error("a frame of " + std::to_string(frame.ItemCount()) +
                                " items has more than item numbers can tell apart");
    }
    CreateObjects();
    ++frameNumber;
    batches.Plan(frame);
    StreamInstances(frame, projection);
    StreamLines();
    FindLevels();
    std::vector<bool> seen(frame.ItemCount(), false);
    glBindVertexArray(vertexArray);
    glUseProgram(program->Name());
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    // Blending would mix two items' numbers into the number of a third.
    glDisable(GL_BLEND);
    // A scissor box limits clears too, so old colours outside it would be read back as item
    // numbers.
    glDisable(GL_SCISSOR_TEST);
    MarkOpaqueItems(seen);
    MarkTransparentItems(seen);
    RestoreState();
    meshes.ReleaseIdle(frameNumber);
    return seen;
}

void ItemVisibility::CreateObjects() {
    // The program doubles as the mark that everything exists. If its construction throws, it stays
    // null and the next call tries again.
    if (program) {
        return;
    }
    GLint redBits = 0;
    glGetIntegerv(GL_RED_BITS, &redBits);
    // With fewer bits, different numbers would be rounded to the same colour.
    if (redBits < 8) {
        throw GeneralException("Item numbers need 8 bits per colour channel, the framebuffer has " +
                               std::to_string(redBits));
    }
    program = std::make_unique<Program>();
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(vertexArray);
    glEnableVertexAttribArray(positionAt);
    EnableInstanceMatrix(modelViewProjectionAt, 4);
    glEnableVertexAttribArray(numberAt);
    // Advances the number once per instance instead of once per vertex.
    glVertexAttribDivisor(numberAt, 1);
    glBindVertexArray(0);
}

// Fills the instance buffer in the order of the plan and records in instanceItems which frame
// index each slot belongs to. The plan holds pointers, so indexes are found by the items'
// addresses; at() throws if the plan names an item that is not the frame's own.
void ItemVisibility::StreamInstances(GraphicsFrame& frame, const Matrix4& projection) {
    std::unordered_map<const DrawItem*, std::uint32_t> indexOf;
    indexOf.reserve(frame.ItemCount());
    for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
        indexOf.emplace(&frame.GetItem(i), i);
    }
    const auto items = batches.InstanceItems();
    instanceItems.clear();
    std::vector<Instance> instances(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t index = indexOf.at(items[i]);
        instanceItems.push_back(index);
        // As the renderer does: the product made on the CPU, the vertex multiplied by it.
        const Matrix4 modelViewProjection =
            Multiply(projection, frame.GetMatrix(items[i]->matrixIndex));
        std::memcpy(instances[i].modelViewProjection, modelViewProjection.Data(),
                    sizeof(instances[i].modelViewProjection));
        instances[i].number = index + 1;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                 instances.data(), GL_STREAM_DRAW);
}

// Stores two end points for each line batch. Starts count vertices, not floats: the second line
// batch begins after 6 floats, at vertex 2. Mesh batches keep a start of 0 that DrawBatch() does
// not read.
void ItemVisibility::StreamLines() {
    std::vector<float> positions;
    lineStarts.assign(batches.Batches().size(), 0);
    for (std::size_t b = 0; b < batches.Batches().size(); ++b) {
        const DrawItem& item = *batches.Batches()[b].item;
        if (IsMesh(item)) {
            continue;
        }
        lineStarts[b] = static_cast<std::int32_t>(positions.size() / 3);
        for (int end = 0; end < 2; ++end) {
            const Vector4& point = item.lineVertices[end];
            positions.insert(positions.end(), {point.x, point.y, point.z});
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                 positions.data(), GL_STREAM_DRAW);
}

// Cuts the plan into half-open runs. Batches of levels 2, 2, 5, 2 give the runs 0 to 2, 2 to 3 and
// 3 to 4: a level that comes back starts a new run, because each change of level clears depth.
void ItemVisibility::FindLevels() {
    levels.clear();
    const auto all = batches.Batches();
    for (std::size_t b = 0; b < all.size(); ++b) {
        if (levels.empty() ||
            all[b].item->scaleLevel != all[levels.back().first].item->scaleLevel) {
            levels.push_back({b, b});
        }
        levels.back().end = b + 1;
    }
}

// Colour is cleared once but depth for each level, so a later level overwrites the numbers of
// earlier ones wherever it draws, and a single read at the end suffices.
void ItemVisibility::MarkOpaqueItems(std::vector<bool>& seen) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ClearNumbers();
    glDepthFunc(GL_LESS);
    for (const Level& level : levels) {
        // Clearing depth obeys the depth mask, so the mask has to be on before the clear.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawOpaque(level);
    }
    MarkNumbersShown(seen);
}

void ItemVisibility::MarkTransparentItems(std::vector<bool>& seen) {
    const auto all = batches.Batches();
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const Level& level = levels[l];
        // Each transparent instance of the level as (batch, instance of the batch).
        std::vector<std::pair<std::size_t, std::uint32_t>> left;
        for (std::size_t b = level.first; b < level.end; ++b) {
            if (all[b].item->IsOpaque()) {
                continue;
            }
            for (std::uint32_t i = 0; i < all[b].instanceCount; ++i) {
                left.emplace_back(b, i);
            }
        }
        if (left.empty()) {
            continue;
        }
        // Leaves colour writes off and depth writes on, which is why the masks are set again
        // below.
        PrepareDepthFor(l);
        // Numbers drawn without depth writes: every pass shows at least one more item at each
        // pixel some item not yet seen reaches, until none is left that shows anywhere. Turning
        // the order each pass finds both ends of a stack at once.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
        // Only numbers from the remaining instances can show after the clear, so each pass either
        // shortens the list or ends the loop. With items 1, 2, 3 stacked over one pixel, the last
        // drawn stays: the first pass shows 3, the turned order 2, 1 then shows 1, and the third
        // pass shows 2.
        for (bool found = true; found && !left.empty();) {
            ClearNumbers();
            for (const auto& [b, i] : left) {
                DrawBatch(b, i, 1);
            }
            found = MarkNumbersShown(seen);
            // The batch's first instance plus the instance within it is the slot in instanceItems,
            // which gives the index into the flags.
            std::erase_if(left, [&](const auto& instance) {
                return seen[instanceItems[all[instance.first].firstInstance + instance.second]];
            });
            std::reverse(left.begin(), left.end());
        }
    }
}

// A depth buffer in which a fragment of level `l` passes the depth test where the renderer's
// picture shows it: the level's opaque items at their depths and, at the nearest depth, which
// nothing passes, every opaque item of the levels drawn after it, which hide the level wherever
// they cover it.
void ItemVisibility::PrepareDepthFor(std::size_t l) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawOpaque(levels[l]);
    // An empty depth range puts these fragments at depth 0 whatever their distance, and GL_ALWAYS
    // stores them over any depth already there.
    glDepthFunc(GL_ALWAYS);
    glDepthRange(0.0, 0.0);
    for (std::size_t later = l + 1; later < levels.size(); ++later) {
        DrawOpaque(levels[later]);
    }
    // Left at 0 to 0, the range would put the transparent items in front of the level's own opaque
    // ones.
    glDepthRange(0.0, 1.0);
}

// Black reads back as number 0, no item. The clear obeys the colour mask, so callers turn colour
// writes on first.
void ItemVisibility::ClearNumbers() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool ItemVisibility::MarkNumbersShown(std::vector<bool>& seen) {
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    bool found = false;
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
        // Puts the bytes together again, red lowest: 112 + 17 * 256 + 1 * 65536 is 70000.
        const std::uint32_t number = pixels[p] | pixels[p + 1] << 8 | pixels[p + 2] << 16;
        if (number != 0 && number <= seen.size() && !seen[number - 1]) {
            seen[number - 1] = true;
            found = true;
        }
    }
    return found;
}

// Keeps the order of the plan, which decides ties under GL_LESS: the first item drawn at a depth
// stays. Masks, depth function and depth range are the caller's to set.
void ItemVisibility::DrawOpaque(const Level& level) {
    const auto all = batches.Batches();
    for (std::size_t b = level.first; b < level.end; ++b) {
        if (all[b].item->IsOpaque()) {
            DrawBatch(b, 0, all[b].instanceCount);
        }
    }
}

// Draws `count` instances of the batch from its instance `instance` on.
void ItemVisibility::DrawBatch(std::size_t b, std::uint32_t instance, std::uint32_t count) {
    const DrawBatches::Batch& batch = batches.Batches()[b];
    const DrawItem& item = *batch.item;
    // The line buffer holds one pair of end points per line batch, so a single instance is drawn
    // whatever the count.
    if (!IsMesh(item)) {
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        glVertexAttribPointer(positionAt, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        PointInstancesAt(batch.firstInstance + instance);
        glLineWidth(item.lineWidth);
        glDrawArraysInstanced(GL_LINES, lineStarts[b], 2, 1);
        return;
    }
    const MeshBuffers::Uploaded& mesh = meshes.For(*item.mesh, frameNumber);
    if (mesh.indexCount == 0) {
        return;
    }
    // An attribute pointer remembers the array buffer bound when it is set, so PointInstancesAt()
    // may bind another one afterwards.
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glVertexAttribPointer(positionAt, 3, GL_FLOAT, GL_FALSE, sizeof(IndexedMesh::Vertex),
                          reinterpret_cast<const void*>(offsetof(IndexedMesh::Vertex, position)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    PointInstancesAt(batch.firstInstance + instance);
    if (item.asLines) {
        glLineWidth(meshLineWidth);
    }
    glDrawElementsInstanced(item.asLines ? GL_LINES : GL_TRIANGLES, mesh.indexCount, mesh.indexType,
                            nullptr, static_cast<GLsizei>(count));
}

// Selects the first instance by moving the attribute pointers, so the draw calls themselves start
// at instance 0. With a stride of 68 bytes, instance 3 has its matrix at byte 204 and its number
// at 268.
void ItemVisibility::PointInstancesAt(std::uint32_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t offset = static_cast<std::size_t>(firstInstance) * instanceStride;
    PointInstanceMatrix(modelViewProjectionAt, 4, instanceStride,
                        offset + offsetof(Instance, modelViewProjection));
    // The integer form is needed for a uint input; glVertexAttribPointer would convert the number
    // to float.
    glVertexAttribIPointer(numberAt, 1, GL_UNSIGNED_INT, instanceStride,
                           reinterpret_cast<const void*>(offset + offsetof(Instance, number)));
}

// The state the renderer takes as OpenGL's initial one.
void ItemVisibility::RestoreState() {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDepthRange(0.0, 1.0);
    glBindVertexArray(0);
    glUseProgram(0);
}
