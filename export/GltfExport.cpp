#include "export/GltfExport.h"

#include "export/ExportView.h"
#include "export/FrameContent.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeFileWriter.h"
#include "rendering/GraphicsFrame.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace {

constexpr const char* generator = "Vantorel";
constexpr const char* unlitExtension = "KHR_materials_unlit";
constexpr const char* lightsExtension = "KHR_lights_punctual";
constexpr const char* instancingExtension = "EXT_mesh_gpu_instancing";
// The explorer's light: white of this strength on every surface that faces it.
constexpr double lightColour = 0.9;
constexpr double lightIntensity = 1.0;

// A model mesh's geometry as glTF takes it: one vertex per distinct pair of position and
// corner normal, and the corners as indices into them.
struct Geometry {
    // These are accessor indices, with -1 for one that has not been made yet.
    int positions = -1;
    int normals = -1;
    int triangles = -1;
    // The same corners taken two at a time, made when an item is drawn as lines.
    int lines = -1;
};

using Column = std::array<double, 3>;

// The double nearest to the shortest decimal that reads back as the same float: the file's
// text then holds no more digits than the float has, where a float widened to double would
// print with seventeen. Node placements are most of a large frame's file.
double ShortestFloat(double value) {
    char digits[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float,
    // which fits easily in 32 characters. A float 0.1 widened to double is 0.10000000149011612; by
    // way of the text "0.1" it becomes the double 0.1.
    const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<float>(value));
    double shortened = value;
    std::from_chars(digits, written.ptr, shortened);
    return shortened;
}

double Dot(const Column& a, const Column& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Column Cross(const Column& a, const Column& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Column Scaled(const Column& a, double factor) {
    return {a[0] * factor, a[1] * factor, a[2] * factor};
}

// The unit quaternion (x, y, z, w) of a rotation given by its orthonormal columns.
std::vector<double> Quaternion(const std::array<Column, 3>& r) {
    // The first index of `r` is the column and the second the row. Each branch computes one
    // component from a square root and divides by it to get the others, so the branches choose a
    // component that is well away from zero. A half turn about x has the diagonal 1, -1, -1 and
    // trace -1: the second branch gets s = 4 and x = 1, where the first would have divided by
    // zero.
    const double trace = r[0][0] + r[1][1] + r[2][2];
    std::array<double, 4> q;
    if (trace > 0.0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q = {(r[1][2] - r[2][1]) * s, (r[2][0] - r[0][2]) * s, (r[0][1] - r[1][0]) * s, 0.25 / s};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
        q = {0.25 * s, (r[1][0] + r[0][1]) / s, (r[2][0] + r[0][2]) / s, (r[1][2] - r[2][1]) / s};
    } else if (r[1][1] > r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
        q = {(r[1][0] + r[0][1]) / s, 0.25 * s, (r[2][1] + r[1][2]) / s, (r[2][0] - r[0][2]) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
        q = {(r[2][0] + r[0][2]) / s, (r[2][1] + r[1][2]) / s, 0.25 * s, (r[0][1] - r[1][0]) / s};
    }
    // The input is orthonormal only up to rounding, so the length is brought back to 1.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

// A placement as translation, rotation (x, y, z, w) and scale: glTF takes only matrices made
// of those, and products of hundreds of float matrices are a little off, so the rotation is
// made exactly orthonormal again. A mirroring matrix gets a negative x scale. Each number is
// the shortest decimal of its float. None for a flattened placement, which has no rotation.
struct Trs {
    std::array<double, 3> translation;
    std::array<double, 4> rotation;
    std::array<double, 3> scale;
};

std::optional<Trs> TrsOf(const Matrix4& m) {
    std::array<Column, 3> columns;
    Column scale;
    for (int c = 0; c < 3; ++c) {
        columns[c] = {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]};
        scale[c] = std::sqrt(Dot(columns[c], columns[c]));
    }
    if (Dot(columns[0], Cross(columns[1], columns[2])) < 0.0) {
        scale[0] = -scale[0];
    }
    std::array<Column, 3> rotation;
    rotation[0] = Scaled(columns[0], 1.0 / scale[0]);
    const Column second = Scaled(columns[1], 1.0 / scale[1]);
    const double along = Dot(second, rotation[0]);
    const Column upright = {second[0] - along * rotation[0][0], second[1] - along * rotation[0][1],
                            second[2] - along * rotation[0][2]};
    rotation[1] = Scaled(upright, 1.0 / std::sqrt(Dot(upright, upright)));
    rotation[2] = Cross(rotation[0], rotation[1]);
    if (!std::isfinite(Dot(rotation[2], rotation[2]))) {
        return std::nullopt;
    }
    const std::vector<double> turn = Quaternion(rotation);
    Trs trs;
    for (int i = 0; i < 3; ++i) {
        trs.translation[i] = ShortestFloat(m[12 + i]);
        trs.scale[i] = ShortestFloat(scale[i]);
    }
    for (int i = 0; i < 4; ++i) {
        trs.rotation[i] = ShortestFloat(turn[i]);
    }
    return trs;
}

void SetPlacement(tinygltf::Node& node, const Matrix4& m) {
    const std::optional<Trs> trs = TrsOf(m);
    if (!trs) {
        // The file keeps a flattened placement's matrix as it is.
        node.matrix.assign(m.Data(), m.Data() + 16);
        return;
    }
    node.translation.assign(trs->translation.begin(), trs->translation.end());
    if (trs->rotation != std::array<double, 4>{0.0, 0.0, 0.0, 1.0}) {
        node.rotation.assign(trs->rotation.begin(), trs->rotation.end());
    }
    if (trs->scale != std::array<double, 3>{1.0, 1.0, 1.0}) {
        node.scale.assign(trs->scale.begin(), trs->scale.end());
    }
}

// The rotation (x, y, z, w) that turns -z, where a glTF light shines, away from `towards`.
std::vector<double> ShiningAway(const Vector4& towards) {
    // The half-way turn from +z to the direction: axis z × d, cosine of half the angle
    // sqrt((1 + z · d) / 2).
    const double w = 1.0 + towards.z;
    if (w < 1e-9) {
        return {1.0, 0.0, 0.0, 0.0};
    }
    const std::array<double, 4> q = {-towards.y, towards.x, 0.0, w};
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[3] * q[3]);
    return {q[0] / length, q[1] / length, 0.0, q[3] / length};
}

class GltfBuilder {
public:
    explicit GltfBuilder(bool instancing) : instancing(instancing) {
        model.asset.version = "2.0";
        model.asset.generator = generator;
        model.buffers.emplace_back();
        model.scenes.emplace_back();
        model.defaultScene = 0;
    }

    void AddCamera(const ExportView& view) {
        tinygltf::Camera camera;
        camera.type = "perspective";
        camera.name = "View";
        camera.perspective.yfov = view.yfov;
        camera.perspective.aspectRatio = view.aspectRatio;
        camera.perspective.znear = view.znear;
        camera.perspective.zfar = view.zfar;
        model.cameras.push_back(camera);
        tinygltf::Node node;
        node.name = "View";
        node.camera = 0;
        AddRootNode(std::move(node));
    }

    // A directional light in the view's coordinates, as the explorer lights the frame.
    void AddLight(const ExportView& view) {
        tinygltf::Light light;
        light.name = "Light";
        light.type = "directional";
        light.color = {lightColour, lightColour, lightColour};
        light.intensity = lightIntensity;
        model.lights.push_back(light);
        tinygltf::Node node;
        node.name = "Light";
        node.rotation = ShiningAway(view.towardsLight);
        tinygltf::Value::Object reference;
        reference["light"] = tinygltf::Value(0);
        node.extensions[lightsExtension] = tinygltf::Value(std::move(reference));
        AddRootNode(std::move(node));
    }

    void AddMaterial(const FrameContent::Look& look) {
        const ModelMaterial& source = *look.material;
        tinygltf::Material material;
        material.name = look.name;
        // An unlit surface shows its base colour unchanged, and here that is the ambient colour.
        // The opacity comes from the look in both cases, as it may include a fade that the
        // material does not know.
        const std::array<float, 4>& colour = look.lighting ? source.diffuse : source.ambient;
        material.pbrMetallicRoughness.baseColorFactor = {colour[0], colour[1], colour[2],
                                                         look.alpha};
        material.pbrMetallicRoughness.metallicFactor = 0.0;
        material.pbrMetallicRoughness.roughnessFactor = Roughness(source);
        material.alphaMode = look.IsOpaque() ? "OPAQUE" : "BLEND";
        if (!look.lighting) {
            // An empty object is enough, since the extension has no properties and works by being
            // present.
            material.extensions[unlitExtension] = tinygltf::Value(tinygltf::Value::Object());
            UseExtension(unlitExtension);
        }
        model.materials.push_back(std::move(material));
    }

    void AddInstance(const FrameContent& content, const FrameContent::Instance& instance) {
        std::vector<std::int64_t> key;
        bool shared = true;
        for (std::uint32_t p = 0; p < instance.partCount; ++p) {
            const FrameContent::Part& part = content.Parts()[instance.firstPart + p];
            if (part.item->kind != DrawItem::meshKind) {
                shared = false;
                break;
            }
            key.push_back(static_cast<std::int64_t>(part.item->mesh->serial));
            key.push_back(part.look * 2 + (part.item->asLines ? 1 : 0));
        }
        int mesh = -1;
        if (const auto found = meshes.find(key); shared && found != meshes.end()) {
            mesh = found->second;
        } else {
            mesh = AddMesh(content, instance);
            if (shared) {
                meshes.emplace(std::move(key), mesh);
            }
        }
        if (instancing && shared) {
            if (const std::optional<Trs> trs = TrsOf(instance.modelView)) {
                Instances& group = instancesOf[mesh];
                if (group.name.empty()) {
                    group.name = instance.name.substr(0, instance.name.find('.'));
                }
                group.translations.insert(group.translations.end(), trs->translation.begin(),
                                          trs->translation.end());
                group.rotations.insert(group.rotations.end(), trs->rotation.begin(),
                                       trs->rotation.end());
                group.scales.insert(group.scales.end(), trs->scale.begin(), trs->scale.end());
                return;
            }
        }
        tinygltf::Node node;
        node.name = instance.name;
        node.mesh = mesh;
        SetPlacement(node, instance.modelView);
        AddRootNode(std::move(node));
    }

    // One node for each mesh's instances gathered by AddInstance, their placements as the
    // instancing extension's attributes.
    void AddInstancingNodes() {
        for (const auto& [mesh, group] : instancesOf) {
            tinygltf::Value::Object attributes;
            attributes["TRANSLATION"] = tinygltf::Value(AddFloats(group.translations, 3));
            attributes["ROTATION"] = tinygltf::Value(AddFloats(group.rotations, 4));
            attributes["SCALE"] = tinygltf::Value(AddFloats(group.scales, 3));
            tinygltf::Value::Object extension;
            extension["attributes"] = tinygltf::Value(std::move(attributes));
            tinygltf::Node node;
            node.name = group.name;
            node.mesh = mesh;
            node.extensions[instancingExtension] = tinygltf::Value(std::move(extension));
            AddRootNode(std::move(node));
        }
        if (!instancesOf.empty()) {
            UseExtension(instancingExtension);
        }
    }

    // The file is made in memory and then replaces `path` whole.
    void Write(const std::string& path, bool binary) {
        model.buffers.front().data = std::move(bytes);
        std::ostringstream file(std::ios::binary);
        tinygltf::TinyGLTF writer;
        if (!writer.WriteGltfSceneToStream(&model, file, false, binary)) {
            throw GeneralException("Cannot write the glTF file '" + path +
                                   "': the scene cannot be put into the format");
        }
        // Whole or not at all: a failure leaves an older file of that name as it was.
        SafeFileWriter::Write(path, std::move(file).str());
    }

private:
    // Shininess (the MTL exponent, 0 to 128 here) as the roughness of a surface whose
    // highlight spreads as much: sqrt(2 / (exponent + 2)). Without specular lighting the
    // surface has no highlight at all.
    static double Roughness(const ModelMaterial& material) {
        if (!material.specularLighting) {
            return 1.0;
        }
        // A negative shininess counts as 0, which keeps the result at 1 or below: exponent 0 gives
        // 1, 6 gives 0.5 and 128 about 0.12.
        const double exponent = std::max(0.0, static_cast<double>(material.shininess));
        return std::sqrt(2.0 / (exponent + 2.0));
    }

    void UseExtension(const std::string& name) {
        if (std::find(model.extensionsUsed.begin(), model.extensionsUsed.end(), name) ==
            model.extensionsUsed.end()) {
            model.extensionsUsed.push_back(name);
        }
    }

    void AddRootNode(tinygltf::Node node) {
        // The size before the push is the index the node is about to get, so this line has to come
        // first.
        model.scenes.front().nodes.push_back(static_cast<int>(model.nodes.size()));
        model.nodes.push_back(std::move(node));
    }

    // Named after the model and the looks of its parts.
    int AddMesh(const FrameContent& content, const FrameContent::Instance& instance) {
        tinygltf::Mesh mesh;
        const DrawItem& first = *content.Parts()[instance.firstPart].item;
        mesh.name = first.kind == DrawItem::lineKind || first.mesh->modelName.empty()
                        ? "line"
                        : first.mesh->modelName;
        for (std::uint32_t p = 0; p < instance.partCount; ++p) {
            const FrameContent::Part& part = content.Parts()[instance.firstPart + p];
            mesh.name += "-" + content.Looks()[part.look].name;
            tinygltf::Primitive primitive;
            primitive.material = static_cast<int>(part.look);
            if (part.item->kind == DrawItem::lineKind) {
                const Vector4* ends = part.item->lineVertices;
                primitive.attributes["POSITION"] = AddVectors(
                    {{ends[0].x, ends[0].y, ends[0].z}, {ends[1].x, ends[1].y, ends[1].z}}, true);
                primitive.mode = TINYGLTF_MODE_LINE;
            } else {
                const Geometry& geometry = GeometryOf(*part.item->mesh, part.item->asLines);
                primitive.attributes["POSITION"] = geometry.positions;
                primitive.attributes["NORMAL"] = geometry.normals;
                primitive.indices = part.item->asLines ? geometry.lines : geometry.triangles;
                primitive.mode = part.item->asLines ? TINYGLTF_MODE_LINE : TINYGLTF_MODE_TRIANGLES;
            }
            mesh.primitives.push_back(std::move(primitive));
        }
        model.meshes.push_back(std::move(mesh));
        return static_cast<int>(model.meshes.size()) - 1;
    }

    const Geometry& GeometryOf(const Model::Mesh& mesh, bool asLines) {
        // The first request for a mesh creates an entry with all indices at -1, which the test
        // below takes as a sign to build it. Later requests reuse the accessors, whatever look or
        // instance they come from.
        Geometry& geometry = geometries[&mesh];
        if (geometry.positions < 0) {
            std::vector<std::array<float, 3>> positions;
            std::vector<std::array<float, 3>> normals;
            std::vector<std::uint32_t> corners;
            std::map<std::array<std::uint32_t, 4>, std::uint32_t> vertexOf;
            for (const Model::Triangle& triangle : mesh.triangles) {
                for (int c = 0; c < 3; ++c) {
                    const std::array<float, 3> normal = UnitNormal(triangle.normals[c]);
                    // Normals are compared by their bits after scaling, so corners that differ
                    // only in the length of their normal are merged. A cube with flat faces has 36
                    // corners and 8 positions but ends up with 24 vertices, as each position meets
                    // three normals.
                    const std::array<std::uint32_t, 4> pair{
                        static_cast<std::uint32_t>(triangle.indices[c]),
                        std::bit_cast<std::uint32_t>(normal[0]),
                        std::bit_cast<std::uint32_t>(normal[1]),
                        std::bit_cast<std::uint32_t>(normal[2])};
                    const auto [found, added] =
                        vertexOf.try_emplace(pair, static_cast<std::uint32_t>(positions.size()));
                    if (added) {
                        positions.push_back(
                            mesh.vertices[static_cast<std::size_t>(triangle.indices[c])]);
                        normals.push_back(normal);
                    }
                    corners.push_back(found->second);
                }
            }
            geometry.positions = AddVectors(positions, true);
            geometry.normals = AddVectors(normals, false);
            geometry.triangles = AddIndices(corners);
        }
        if (asLines && geometry.lines < 0) {
            // The corners' stream, taken two at a time; an odd last corner draws nothing.
            tinygltf::Accessor lines = model.accessors[geometry.triangles];
            // This changes a copy that still points at the triangles' view, so no index data is
            // stored twice and the triangle accessor keeps its count. Three triangles have 9
            // corners, of which 8 make four lines.
            lines.count -= lines.count % 2;
            geometry.lines = AddAccessor(std::move(lines));
        }
        return geometry;
    }

    int AddView(const void* data, std::size_t size, int target) {
        // Every view starts on a four-byte boundary, as float and index accessors need.
        bytes.resize((bytes.size() + 3) / 4 * 4);
        tinygltf::BufferView view;
        view.buffer = 0;
        // The offset has to be read after the padding and before the data goes in: with 13 bytes
        // present the view starts at 16.
        view.byteOffset = bytes.size();
        view.byteLength = size;
        view.target = target;
        const auto* first = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), first, first + size);
        model.bufferViews.push_back(view);
        return static_cast<int>(model.bufferViews.size()) - 1;
    }

    // An accessor of `values` in a view of its own.
    template <class Value>
    tinygltf::Accessor Accessor(const std::vector<Value>& values, int target, int componentType,
                                int type) {
        tinygltf::Accessor accessor;
        accessor.bufferView = AddView(values.data(), values.size() * sizeof(Value), target);
        accessor.componentType = componentType;
        accessor.type = type;
        // glTF counts elements here, not bytes: a vector of three floats is one.
        accessor.count = values.size();
        return accessor;
    }

    int AddAccessor(tinygltf::Accessor accessor) {
        model.accessors.push_back(std::move(accessor));
        return static_cast<int>(model.accessors.size()) - 1;
    }

    // `bounds` asks for the smallest and largest value on each axis, which glTF requires for
    // positions but not for normals.
    int AddVectors(const std::vector<std::array<float, 3>>& vectors, bool bounds) {
        tinygltf::Accessor accessor = Accessor(vectors, TINYGLTF_TARGET_ARRAY_BUFFER,
                                               TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
        if (bounds) {
            // The first vector replaces these infinities. An empty list would leave them in the
            // file, so callers need at least one vector; meshes without triangles were already
            // dropped when the frame was gathered.
            std::vector<double> low(3, std::numeric_limits<double>::infinity());
            std::vector<double> high(3, -std::numeric_limits<double>::infinity());
            for (const std::array<float, 3>& v : vectors) {
                for (int axis = 0; axis < 3; ++axis) {
                    low[axis] = std::min<double>(low[axis], v[axis]);
                    high[axis] = std::max<double>(high[axis], v[axis]);
                }
            }
            accessor.minValues = low;
            accessor.maxValues = high;
        }
        return AddAccessor(std::move(accessor));
    }

    // Floats taken `width` at a time, in a view of their own without a target, as instance
    // attributes are.
    int AddFloats(const std::vector<double>& values, int width) {
        std::vector<float> floats(values.begin(), values.end());
        tinygltf::Accessor accessor =
            Accessor(floats, 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                     width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3);
        accessor.count = floats.size() / static_cast<std::size_t>(width);
        return AddAccessor(std::move(accessor));
    }

    int AddIndices(const std::vector<std::uint32_t>& indices) {
        return AddAccessor(Accessor(indices, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR));
    }

    tinygltf::Model model;
    std::vector<unsigned char> bytes;
    std::unordered_map<const Model::Mesh*, Geometry> geometries;
    // Instances that draw the same parts with the same looks share one glTF mesh.
    std::map<std::vector<std::int64_t>, int> meshes;
    // With instancing: each mesh's instances, in the order they were added.
    struct Instances {
        std::string name;
        std::vector<double> translations;
        std::vector<double> rotations;
        std::vector<double> scales;
    };
    bool instancing = false;
    std::map<int, Instances> instancesOf;
};

}  // namespace

void WriteGltfFile(const GraphicsFrame& frame, const Matrix4& projection, const std::string& path,
                   bool binary, bool instancing) {
    const FrameContent content(frame);
    const ExportView view = ExportView::Of(content, projection);
    GltfBuilder builder(instancing);
    builder.AddCamera(view);
    builder.AddLight(view);
    for (const FrameContent::Look& look : content.Looks()) {
        builder.AddMaterial(look);
    }
    for (const FrameContent::Instance& instance : content.Instances()) {
        builder.AddInstance(content, instance);
    }
    builder.AddInstancingNodes();
    builder.Write(path, binary);
}
