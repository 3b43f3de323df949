/*
 * Draws a few small models and a line into a frame, exports the frame to GLB, glTF and OBJ files
 * in a scratch folder, reads those files back and compares them with what was drawn. The fixture
 * fills the frame once for each test, and the order of its draw calls decides the index at which
 * every instance is expected later. For glTF, the reading helpers turn nodes back into matrices
 * and expand instancing, so that both ways of storing a placement end in comparable lists. Tests
 * that need other contents draw into a frame of their own, and further tests cover the opacity
 * rounding and the choice of format by file name.
 */
#include "export/FrameExport.h"

#include "export/FrameContent.h"

#include "foundation/Exceptions.h"
#include "models/Model.h"
#include "models/ModelFromObjFactory.h"
#include "rendering/DrawModel.h"
#include "rendering/GraphicsFrame.h"
#include "rendering/MeshVersionChoice.h"
#include "tests/models/ModelTestSupport.h"
#include "tests/support/HeavyModels.h"
#include "tests/world/ScratchFolder.h"
#include "world/PlacementBox.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace {

// The space in "glass pane" is deliberate input: the exported name is expected as "glass_pane". Ns
// 50 is what the roughness check below works from, and d 0.5 gives the pane an opacity of its own
// that is not a fade.
constexpr const char* materialsText =
    "newmtl red\nKd 1 0 0\nKa 0.1 0 0\nNs 50\nillum 2\n"
    "newmtl glass pane\nKd 0 0 1\nd 0.5\n";
// A cube of six quadrilaterals, all red.
constexpr const char* boxText =
    "mtllib looks.mtl\no box\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "usemtl red\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
// A glass triangle and a triangle without material.
constexpr const char* paneText =
    "mtllib looks.mtl\no pane\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
    "usemtl glass pane\nf 1 2 3\nusemtl\nf 2 4 3\n";
// In 64ths this is 0.4 * 64 = 25.6, which rounds to 26. The exported opacity therefore differs
// from the drawn one, and a test can tell which of the two reached the file.
constexpr float faded = 0.4f;
// A fade's opacity as exported: the nearest 64th.
constexpr float fadedAsExported = 26.0f / 64.0f;
// The pane is drawn at scale 0.01 and depth 0.1 on level 1, so in shared coordinates it has scale
// 5.12 and lies at depth 51.2.
constexpr double levelOneScale = 512.0;

// The matrix is stored column by column: elements 12 to 14 are the translation and 0, 5 and 10 the
// diagonal. A point is scaled first and moved afterwards, so the offset itself is not scaled.
Matrix4 Placed(float x, float y, float z, float scale) {
    Matrix4 m = Matrix4::Identity();
    m[0] = m[5] = m[10] = scale;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The material library comes from memory under the name the texts give in their mtllib line, so no
// file is needed. Only the first object becomes the model; each text here declares exactly one.
std::unique_ptr<Model> ModelFrom(const char* text) {
    LibraryTable libraries;
    libraries.Add("looks.mtl", materialsText);
    const OBJFile file(std::string(text), libraries.Source());
    return std::make_unique<Model>(ModelFromObjFactory::ModelOf(*file.Objects().front()));
}

// A frame as the explorer fills it: the box twice as it is, once faded and once as lines, the
// pane at scale level 1, shrunk towards the eye, and one line item.
class FrameExportTest : public testing::Test {
protected:
    // Members are built in the order of their declaration, so both models exist before these calls
    // draw them, and they are destroyed after the frame. The calls fix the instance indices the
    // tests use: 0 and 1 are the plain boxes, 2 the faded one, 3 the box as lines, 4 the pane and
    // 5 the line item. Adding a draw in between shifts them.
    FrameExportTest() : frame(64, 64), folder("frame-export") {
        DrawModel(box.get(), frame, Placed(0, 0, -5, 1), 1.0f, 0, false);
        DrawModel(box.get(), frame, Placed(2, 0, -5, 1), 1.0f, 0, false);
        DrawModel(box.get(), frame, Placed(-2, 0, -5, 1), faded, 0, false);
        DrawModel(box.get(), frame, Placed(0, 2, -5, 2), 1.0f, 0, true);
        DrawModel(pane.get(), frame, Placed(0, 0, -0.1f, 0.01f), 1.0f, 1, false);
        // The frame keeps the pane's matrix in the units of its level. This factor, which must be
        // set before an export, brings it to the scale of level 0.
        frame.SetLevelScale(1, levelOneScale);
        DrawItem line;
        line.kind = DrawItem::lineKind;
        line.matrixIndex = frame.AddMatrix(Placed(0, -1, -3, 1));
        // The two ends are a member of the fixture, so they last as long as the frame whose item
        // refers to them.
        line.lineVertices = lineEnds;
        line.lighting = false;
        frame.AddDrawItem(line);
    }

    // Where each drawn instance is in the eye coordinates all levels share.
    std::vector<Matrix4> InstanceMatrices() const {
        // This relies on each draw having added one matrix, in draw order, so that matrix and
        // instance share an index. The pane has two meshes but still counts once.
        std::vector<Matrix4> matrices;
        for (std::uint32_t m = 0; m < frame.MatrixCount(); ++m) {
            matrices.push_back(frame.GetMatrix(m));
        }
        // Matrix 4 is the pane's. Scaling about the eye multiplies the axes and the translation
        // alike: 0.01 becomes 5.12 and -0.1 becomes -51.2. Elements 3, 7, 11 and 15 form the
        // bottom row and must stay 0, 0, 0, 1, or the matrix would no longer be a plain placement.
        for (int i = 0; i < 16; ++i) {
            if (i % 4 != 3) {
                matrices[4][i] = static_cast<float>(matrices[4][i] * levelOneScale);
            }
        }
        return matrices;
    }

    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }

    // The camera checks depend on these numbers: 45 degrees is the pi / 4 expected as yfov, and 4
    // / 3 the aspect ratio.
    const Matrix4 projection = Matrix4::Perspective(45.0f, 4.0f / 3.0f, 0.001f, 600.0f);
    const std::unique_ptr<Model> box = ModelFrom(boxText);
    const std::unique_ptr<Model> pane = ModelFrom(paneText);
    const Vector4 lineEnds[2] = {{0, 0, 0, 1}, {1, 0, 0, 1}};
    GraphicsFrame frame;
    ScratchFolder folder;
};

tinygltf::Model ReadGltf(const std::string& path) {
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string error;
    std::string warning;
    // The two forms need different readers, and the choice goes by the lower-case ending, so
    // callers must pass names such as "frame.glb".
    const bool binary = path.ends_with(".glb");
    const bool read = binary ? reader.LoadBinaryFromFile(&model, &error, &warning, path)
                             : reader.LoadASCIIFromFile(&model, &error, &warning, path);
    // A fatal assertion cannot be used in a function that returns a value. After a failed read the
    // caller goes on with whatever was loaded, and the error text is reported here.
    EXPECT_TRUE(read) << error;
    return model;
}

// The node's matrix, made from its translation, rotation and scale.
Matrix4 Placement(tinygltf::Node node) {
    // A glTF file may leave out a part of the placement that changes nothing, and the reader then
    // leaves the vector empty. The node was taken by value so that the neutral values can be
    // filled in without touching the model.
    if (node.rotation.empty()) {
        node.rotation = {0, 0, 0, 1};
    }
    if (node.scale.empty()) {
        node.scale = {1, 1, 1};
    }
    if (node.translation.empty()) {
        node.translation = {0, 0, 0};
    }
    // glTF stores a quaternion with its scalar part last.
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                 w = node.rotation[3];
    // Each inner list is one column of the rotation, the image of one axis. For a quarter turn
    // about z, z and w are both about 0.707, so the first list becomes 0, 1, 0: the x axis turns
    // to +y.
    const double rotation[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
        {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
        {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    Matrix4 m = Matrix4::Identity();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // Multiplying whole columns by the scale means scale first, then rotation, then
            // translation, as glTF defines it. A negative scale survives as a flipped column,
            // which the mirroring test needs.
            m[column * 4 + row] = static_cast<float>(rotation[column][row] * node.scale[column]);
        }
        m[12 + column] = static_cast<float>(node.translation[column]);
    }
    return m;
}

// The scene's nodes that draw, in order, and the camera's node.
std::pair<std::vector<const tinygltf::Node*>, const tinygltf::Node*> InstancesAndView(
    const tinygltf::Model& model) {
    // The pointers lead into the given model, which must outlive them. Only the nodes listed
    // directly in the first scene are visited, not their children, and the view stays null if none
    // of them has a camera.
    std::vector<const tinygltf::Node*> instances;
    const tinygltf::Node* view = nullptr;
    for (int index : model.scenes.at(0).nodes) {
        const tinygltf::Node& node = model.nodes.at(index);
        // An index below 0 means the node has no such part. A node with neither camera nor mesh,
        // such as one that only carries a light, is passed over.
        if (node.camera >= 0) {
            view = &node;
        } else if (node.mesh >= 0) {
            instances.push_back(&node);
        }
    }
    return {instances, view};
}

const tinygltf::Material* MaterialNamed(const tinygltf::Model& model, const std::string& name) {
    for (const tinygltf::Material& material : model.materials) {
        if (material.name == name) {
            return &material;
        }
    }
    // Null tells the caller that no material has this name, so it has to be checked before use.
    return nullptr;
}

TEST_F(FrameExportTest, GltfHasANodePerInstanceWithItsMatrixSharedMeshesLooksAndTheView) {
    for (const std::string name : {"frame.glb", "frame.gltf"}) {
        SCOPED_TRACE(name);
        ExportFrame(frame, projection, Path(name));
        const tinygltf::Model model = ReadGltf(Path(name));

        const auto [instances, view] = InstancesAndView(model);
        const std::vector<Matrix4> matrices = InstanceMatrices();
        // Fatal on purpose: the loop and the fixed indices 0 to 5 below are only valid if every
        // instance was found.
        ASSERT_EQ(instances.size(), matrices.size());
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const Matrix4 placement = Placement(*instances[i]);
            for (int e = 0; e < 16; ++e) {
                // The matrices went through a split into translation, rotation and scale and back,
                // so they agree only nearly. The tolerance grows with the value: for the pane's
                // -51.2 it is about 0.0005.
                EXPECT_NEAR(placement[e], matrices[i][e], 1e-5 * (1 + std::abs(matrices[i][e])))
                    << i;
            }
        }

        // The box's two plain instances share a mesh; every box instance shares its geometry.
        EXPECT_EQ(instances[0]->mesh, instances[1]->mesh);
        // In glTF the material belongs to the mesh's primitive, so a faded box needs a mesh of its
        // own. Equal POSITION accessors then show that the vertices themselves were not written
        // twice.
        EXPECT_NE(instances[0]->mesh, instances[2]->mesh);
        const auto& plain = model.meshes.at(instances[0]->mesh).primitives.at(0);
        const auto& fading = model.meshes.at(instances[2]->mesh).primitives.at(0);
        const auto& lines = model.meshes.at(instances[3]->mesh).primitives.at(0);
        EXPECT_EQ(plain.attributes.at("POSITION"), fading.attributes.at("POSITION"));
        EXPECT_EQ(plain.attributes.at("POSITION"), lines.attributes.at("POSITION"));
        EXPECT_EQ(model.accessors.at(plain.indices).count, 36u);  // 12 triangles
        EXPECT_EQ(lines.mode, TINYGLTF_MODE_LINE);
        // These 36 indices make 18 lines, as many as a cube cut into triangles has edges: 12 along
        // its sides and one diagonal on each of six faces.
        EXPECT_EQ(model.accessors.at(lines.indices).count, 36u);
        // The pane uses two looks, glass and none, and each becomes a primitive of the same mesh.
        EXPECT_EQ(model.meshes.at(instances[4]->mesh).primitives.size(), 2u);
        EXPECT_EQ(model.meshes.at(instances[5]->mesh).primitives.at(0).mode, TINYGLTF_MODE_LINE);

        struct Expected {
            std::string name;
            std::vector<double> colour;
            std::string alphaMode;
        };
        // The second look made from "red" gets a number to keep the names distinct, and a triangle
        // without material gets "default". An opacity below 1 has to come with BLEND, since glTF
        // ignores alpha in OPAQUE mode.
        for (const Expected& expected :
             std::vector<Expected>{{"red", {1, 0, 0, 1}, "OPAQUE"},
                                   {"red-2", {1, 0, 0, fadedAsExported}, "BLEND"},
                                   {"glass_pane", {0, 0, 1, 0.5}, "BLEND"},
                                   {"default", {0.8f, 0.8f, 0.8f, 1}, "OPAQUE"}}) {
            const tinygltf::Material* material = MaterialNamed(model, expected.name);
            ASSERT_NE(material, nullptr) << expected.name;
            const std::vector<double>& colour = material->pbrMetallicRoughness.baseColorFactor;
            for (int c = 0; c < 4; ++c) {
                // The reader holds doubles while the looks began as floats, so both sides are
                // narrowed before they are compared.
                EXPECT_FLOAT_EQ(static_cast<float>(colour[c]),
                                static_cast<float>(expected.colour[c]))
                    << expected.name;
            }
            EXPECT_EQ(material->alphaMode, expected.alphaMode) << expected.name;
        }
        // The shininess of 50 is expected as the roughness sqrt(2 / (50 + 2)), about 0.196.
        EXPECT_NEAR(MaterialNamed(model, "red")->pbrMetallicRoughness.roughnessFactor,
                    std::sqrt(2.0 / 52.0), 1e-9);

        ASSERT_NE(view, nullptr);
        // The instances are in eye coordinates already, so the camera's node carries no matrix.
        EXPECT_TRUE(view->matrix.empty());
        const tinygltf::PerspectiveCamera& camera = model.cameras.at(view->camera).perspective;
        EXPECT_NEAR(camera.yfov, std::numbers::pi / 4.0, 1e-6);
        EXPECT_NEAR(camera.aspectRatio, 4.0 / 3.0, 1e-6);
    }
}

TEST_F(FrameExportTest, ObjReadBackHasEveryInstancesVerticesAndFacesPlacedWithTheirLooks) {
    ExportFrame(frame, projection, Path("frame.obj"));
    std::ifstream in(Path("frame.obj"), std::ios::binary);
    // The OBJ file names its material library, which is looked up in the folder of the exported
    // file. Without it the faces would have no materials to check.
    const OBJFile file(in, LibrariesBeside(Path("frame.obj")));

    ASSERT_EQ(file.Objects().size(), 1u);
    const OBJFile::Object& object = *file.Objects().front();
    const std::size_t boxVertices = box->Meshes()[0].vertices.size();
    const std::size_t paneVertices =
        pane->Meshes()[0].vertices.size() + pane->Meshes()[1].vertices.size();
    // OBJ has no instances, so each drawn copy brings its own vertices: four boxes, the lines one
    // included, the pane's two meshes and the two ends of the line item.
    EXPECT_EQ(object.vertices.size(), 4 * boxVertices + paneVertices + 2);
    // The box drawn as lines has no faces.
    EXPECT_EQ(object.faces.size(), 3 * 12u + 2u);

    // The second box's first vertex, moved 2 along x and 5 away.
    const auto& first = box->Meshes()[0].vertices[0];
    // Vertices follow in draw order, so the second box starts right after the first one's
    // vertices.
    const auto& placed = object.vertices[boxVertices];
    EXPECT_FLOAT_EQ(placed[0], first[0] + 2.0f);
    EXPECT_FLOAT_EQ(placed[2], first[2] - 5.0f);
    // The pane at level 1 is back at its full size: 0.01 times 512.
    const auto& paneCorner = object.vertices[4 * boxVertices + 1];
    // The pane's vertices come after those of four boxes, and its second one is the corner at x =
    // 1. It must appear at 0.01 * 512 = 5.12.
    EXPECT_FLOAT_EQ(paneCorner[0], static_cast<float>(0.01f * levelOneScale));

    std::map<std::string, int> facesOf;
    for (const OBJFile::Face& face : object.faces) {
        ASSERT_NE(face.material, nullptr);
        ++facesOf[face.material->name];
        EXPECT_GE(face.normalIndex[0], 0);
    }
    // The two plain boxes give 2 * 12 = 24 red faces and the faded one 12. Each half of the pane
    // gives one.
    EXPECT_EQ(facesOf, (std::map<std::string, int>{
                           {"red", 24}, {"red-2", 12}, {"glass_pane", 1}, {"default", 1}}));
    const auto& materials = file.MaterialsByName();
    EXPECT_FLOAT_EQ(materials.at("red-2")->dissolve, fadedAsExported);
    EXPECT_FLOAT_EQ(materials.at("glass_pane")->dissolve, 0.5f);
    EXPECT_EQ(materials.at("red")->diffuse, (std::array<float, 3>{1, 0, 0}));
    EXPECT_TRUE(materials.at("red")->specularLighting);
}

// A mesh drawn far away in a coarser version of itself is exported whole: a file for other
// tools is looked at from anywhere.
TEST(FrameExportWholeMeshTest, AMeshDrawnSimplifiedIsExportedWhole) {
    const std::unique_ptr<Model> ball = MakeBumpyBall({40, 40, true, false});
    const Model::Mesh& mesh = ball->Meshes().at(0);
    // Without coarser versions the test would pass without showing anything, so their presence is
    // checked first.
    ASSERT_FALSE(mesh.versions.empty());
    const Matrix4 projection = Matrix4::Perspective(45.0f, 1.0f, 0.001f, 600.0f);
    GraphicsFrame frame(64, 64);
    // The focal length has to be known to the frame before the model is drawn, as the drawn
    // version is already fixed in the item that is examined afterwards.
    frame.SetFocalPixels(FocalPixels(projection, 64, 64));
    DrawModel(ball.get(), frame, Placed(0, 0, -400, 1), 1.0f, 0, false);
    ASSERT_EQ(frame.ItemCount(), 1u);
    ASSERT_GT(frame.GetItem(0).version, 0) << "drawn whole: nothing to show";

    const ScratchFolder folder("frame-export");
    const std::string glb = (folder.Path() / "far.glb").string();
    const std::string obj = (folder.Path() / "far.obj").string();
    ExportFrame(frame, projection, glb);
    ExportFrame(frame, projection, obj);
    const tinygltf::Model model = ReadGltf(glb);
    ASSERT_EQ(model.meshes.size(), 1u);
    ASSERT_EQ(model.meshes[0].primitives.size(), 1u);
    // The count is compared with the full mesh's triangles, three indices each, and not with those
    // of the version the item was drawn in.
    EXPECT_EQ(model.accessors.at(model.meshes[0].primitives[0].indices).count,
              3 * mesh.triangles.size());
    std::ifstream in(obj, std::ios::binary);
    const OBJFile file(in, LibrariesBeside(obj));
    ASSERT_EQ(file.Objects().size(), 1u);
    EXPECT_EQ(file.Objects()[0]->faces.size(), mesh.triangles.size());
}

// The floats of an accessor, as its components follow each other.
std::vector<float> Floats(const tinygltf::Model& model, int index) {
    // This holds for accessors of floats that lie without gaps, as no stride is taken into
    // account. Four entries of type VEC3 give 4 * 3 = 12 values.
    const tinygltf::Accessor& accessor = model.accessors.at(index);
    const tinygltf::BufferView& view = model.bufferViews.at(accessor.bufferView);
    const int width = tinygltf::GetNumComponentsInType(accessor.type);
    std::vector<float> values(accessor.count * width);
    std::memcpy(values.data(),
                model.buffers.at(view.buffer).data.data() + view.byteOffset + accessor.byteOffset,
                values.size() * sizeof(float));
    return values;
}

// Every drawn instance as its node's name, mesh and placement, the instancing extension's
// nodes expanded to one entry per instance (named after the node).
struct ExpandedInstance {
    std::string name;
    // An index into the model's meshes. It can be compared between two files only if their mesh
    // lists are equal, which the instancing test checks first.
    int mesh;
    Matrix4 placement;
};
std::vector<ExpandedInstance> Expanded(const tinygltf::Model& model) {
    std::vector<ExpandedInstance> expanded;
    for (const tinygltf::Node* node : InstancesAndView(model).first) {
        const auto extension = node->extensions.find("EXT_mesh_gpu_instancing");
        if (extension == node->extensions.end()) {
            expanded.push_back({node->name, node->mesh, Placement(*node)});
            continue;
        }
        // The extension's attributes are indices of accessors, one each for translation, rotation
        // and scale, with one entry per instance.
        const tinygltf::Value& attributes = extension->second.Get("attributes");
        const std::vector<float> t = Floats(model, attributes.Get("TRANSLATION").GetNumberAsInt());
        const std::vector<float> r = Floats(model, attributes.Get("ROTATION").GetNumberAsInt());
        const std::vector<float> s = Floats(model, attributes.Get("SCALE").GetNumberAsInt());
        for (std::size_t i = 0; i < t.size() / 3; ++i) {
            // A temporary node lets an instance take the same way through Placement as an ordinary
            // node. Only the instance's own values are used; the transform of the node carrying
            // the extension is not multiplied in.
            tinygltf::Node one;
            one.translation = {t[3 * i], t[3 * i + 1], t[3 * i + 2]};
            one.rotation = {r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]};
            one.scale = {s[3 * i], s[3 * i + 1], s[3 * i + 2]};
            expanded.push_back({node->name, node->mesh, Placement(one)});
        }
    }
    return expanded;
}

TEST_F(FrameExportTest, NodesAreNamedAfterTheirSymbolsAndMeshesAfterModelAndLooks) {
    // The fixture drew without symbols; a frame as the world draws it names them.
    GraphicsFrame named(64, 64);
    // The names are handed over by address, so they are variables that last until both exports are
    // done.
    const std::string tower = "Tower";
    const std::string glass = "Glass pane";
    for (int i = 0; i < 3; ++i) {
        DrawModel(box.get(), named, Placed(i, 0, -5, 1), 1.0f, 0, false, &tower);
    }
    DrawModel(pane.get(), named, Placed(0, 0, -3, 1), 1.0f, 0, false, &glass);
    DrawModel(pane.get(), named, Placed(1, 0, -3, 1), 1.0f, 0, false);
    ExportFrame(named, projection, Path("named.glb"));
    const tinygltf::Model model = ReadGltf(Path("named.glb"));
    std::vector<std::string> names;
    for (const tinygltf::Node* node : InstancesAndView(model).first) {
        names.push_back(node->name);
    }
    // A repeated symbol is numbered from its second use on, a space becomes an underscore, and a
    // model drawn without a symbol is called "instance".
    EXPECT_EQ(names,
              (std::vector<std::string>{"Tower", "Tower.1", "Tower.2", "Glass_pane", "instance"}));
    const tinygltf::Node& first = *InstancesAndView(model).first.front();
    EXPECT_EQ(model.meshes.at(first.mesh).name, "box-red");
    // The pane's mesh has two looks, so both are joined to the model's name in the order of its
    // primitives.
    EXPECT_EQ(model.meshes.at(InstancesAndView(model).first.back()->mesh).name,
              "pane-glass_pane-default");

    ExportFrame(named, projection, Path("named.obj"));
    std::ifstream obj(Path("named.obj"));
    std::vector<std::string> groups;
    for (std::string line; std::getline(obj, line);) {
        // The file is read as text here because just its group lines matter. They must give the
        // same names in the same order as the glTF nodes.
        if (line.starts_with("g ")) {
            groups.push_back(line.substr(2));
        }
    }
    EXPECT_EQ(groups, names);
}

// Expanded, the instancing file holds what the plain one does: the same placements of the
// same meshes with the same looks, and the same camera and light.
TEST_F(FrameExportTest, InstancingFileExpandsToThePlainOne) {
    for (const std::string name : {"frame.glb", "frame.gltf"}) {
        SCOPED_TRACE(name);
        ExportFrame(frame, projection, Path("plain-" + name));
        ExportFrame(frame, projection, Path("instanced-" + name),
                    ExportOptions{.instancing = true});
        const tinygltf::Model plain = ReadGltf(Path("plain-" + name));
        const tinygltf::Model instanced = ReadGltf(Path("instanced-" + name));
        EXPECT_EQ(std::count(instanced.extensionsUsed.begin(), instanced.extensionsUsed.end(),
                             "EXT_mesh_gpu_instancing"),
                  1);
        EXPECT_TRUE(plain.extensionsUsed.end() == std::find(plain.extensionsUsed.begin(),
                                                            plain.extensionsUsed.end(),
                                                            "EXT_mesh_gpu_instancing"));
        // One node per mesh: the two plain boxes share theirs.
        EXPECT_EQ(InstancesAndView(instanced).first.size(), plain.meshes.size());
        EXPECT_EQ(instanced.meshes, plain.meshes);
        EXPECT_EQ(instanced.materials, plain.materials);
        EXPECT_EQ(instanced.cameras, plain.cameras);
        EXPECT_EQ(instanced.lights, plain.lights);

        std::vector<ExpandedInstance> expected = Expanded(plain);
        std::vector<ExpandedInstance> actual = Expanded(instanced);
        ASSERT_EQ(actual.size(), expected.size());
        // Instances of one mesh keep their order.
        const auto byMesh = [](const ExpandedInstance& a, const ExpandedInstance& b) {
            return a.mesh < b.mesh;
        };
        // The instancing file lists instances mesh by mesh, the plain one in draw order. Sorting
        // both by mesh lines them up, and the sort must be stable because equal meshes are then
        // compared position by position.
        std::stable_sort(expected.begin(), expected.end(), byMesh);
        std::stable_sort(actual.begin(), actual.end(), byMesh);
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].mesh, expected[i].mesh);
            for (int e = 0; e < 16; ++e) {
                EXPECT_NEAR(actual[i].placement[e], expected[i].placement[e],
                            1e-6 * (1 + std::abs(expected[i].placement[e])))
                    << i;
            }
        }
    }
}

// The camera shows all the fixture draws: every vertex lies between its planes, the near one
// in front of the nearest (and not at the drawing's 0.001, which other programs cannot resolve
// depth with), and the light shines as in the explorer.
TEST_F(FrameExportTest, CameraPlanesEncloseEveryVertexAndTheLightShinesAsDrawn) {
    frame.SetLight({0.0f, 3.0f, 4.0f, 0.0f});
    ExportFrame(frame, projection, Path("frame.glb"));
    const tinygltf::Model model = ReadGltf(Path("frame.glb"));
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = 0.0;
    for (const tinygltf::Node* node : InstancesAndView(model).first) {
        const Matrix4 placement = Placement(*node);
        for (const tinygltf::Primitive& primitive : model.meshes.at(node->mesh).primitives) {
            const std::vector<float> positions = Floats(model, primitive.attributes.at("POSITION"));
            for (std::size_t v = 0; v < positions.size(); v += 3) {
                const Vector4 p =
                    placement * Vector4{positions[v], positions[v + 1], positions[v + 2], 1.0f};
                // The eye looks along -z, so the depth is the negated z. The line and the larger
                // box come nearest at depth 3, and the pane is farthest at 51.2.
                nearest = std::min<double>(nearest, -p.z);
                farthest = std::max<double>(farthest, -p.z);
            }
        }
    }
    const tinygltf::PerspectiveCamera& camera = model.cameras.at(0).perspective;
    EXPECT_LE(camera.znear, nearest);
    // Together the bounds allow a near plane from 0.75 to 3 and a far plane from 51.2 to about
    // 56.3: around everything, but not needlessly wide.
    EXPECT_GE(camera.znear, 0.25 * nearest);
    EXPECT_GE(camera.zfar, farthest);
    EXPECT_LE(camera.zfar, 1.1 * farthest);

    ASSERT_EQ(model.lights.size(), 1u);
    EXPECT_EQ(model.lights[0].type, "directional");
    EXPECT_EQ(model.lights[0].color, (std::vector<double>{0.9, 0.9, 0.9}));
    const tinygltf::Node* lightNode = nullptr;
    for (const tinygltf::Node& node : model.nodes) {
        if (node.extensions.count("KHR_lights_punctual") != 0) {
            lightNode = &node;
        }
    }
    ASSERT_NE(lightNode, nullptr);
    // A glTF light shines along its node's -z: away from where the frame's light is.
    const Matrix4 turn = Placement(*lightNode);
    // Elements 8 to 10 are the node's z axis. The light (0, 3, 4) has length 5, so the direction
    // towards it is (0, 0.6, 0.8).
    EXPECT_NEAR(turn[8], 0.0, 1e-6);
    EXPECT_NEAR(turn[9], 0.6, 1e-6);
    EXPECT_NEAR(turn[10], 0.8, 1e-6);
}

// A child placed by a mirror image of its box (every x turned into 1 - x, as a modelling
// program's mirror does) is exported the right way out: in the OBJ file every face winds
// counter-clockwise seen from where its normal points, away from the box's middle; the glTF
// node keeps the mirroring as a negative scale.
TEST_F(FrameExportTest, MirroredChildIsExportedTheRightWayOut) {
    // This local hides the fixture's model of the same name, which is why the drawing below says
    // this->box.
    std::vector<PlacementBox::Point> box = [] {
        const auto corners = PlacementBox::Corners(Matrix4::Identity());
        return std::vector<PlacementBox::Point>(corners.begin(), corners.end());
    }();
    for (PlacementBox::Point& corner : box) {
        corner[0] = 1.0f - corner[0];
    }
    const Matrix4 mirrored = PlacementBox::PlacementMatrix(box);
    // Makes sure the corners really led to a mirroring matrix; otherwise the checks below would
    // only see an ordinary box.
    ASSERT_TRUE(Mirrors(mirrored));
    GraphicsFrame drawn(64, 64);
    // The mirroring is applied first and the move second. As 1 - x maps the range 0 to 1 onto
    // itself, this box still has its middle at x = 0.5, while the unmirrored one beside it has
    // 2.5.
    DrawModel(this->box.get(), drawn, Multiply(Placed(0, 0, -5, 1), mirrored), 1.0f, 0, false);
    DrawModel(this->box.get(), drawn, Placed(2, 0, -5, 1), 1.0f, 0, false);

    ExportFrame(drawn, projection, Path("mirrored.obj"));
    std::ifstream in(Path("mirrored.obj"), std::ios::binary);
    const OBJFile file(in, LibrariesBeside(Path("mirrored.obj")));
    const OBJFile::Object& object = *file.Objects().front();
    ASSERT_EQ(object.faces.size(), 24u);
    for (std::size_t f = 0; f < object.faces.size(); ++f) {
        const OBJFile::Face& face = object.faces[f];
        const auto& a = object.vertices[face.vertexIndex[0]];
        const auto& b = object.vertices[face.vertexIndex[1]];
        const auto& c = object.vertices[face.vertexIndex[2]];
        const std::array<float, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const std::array<float, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges points towards the side from which the corners run
        // counter-clockwise.
        const std::array<float, 3> winding{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                           u[0] * v[1] - u[1] * v[0]};
        const auto& normal = object.normals[face.normalIndex[0]];
        const float middleX = f < 12 ? 0.5f : 2.5f;
        // The sum of the corners minus three times the middle (middleX, 0.5, -4.5) is three times
        // the way from the middle to the face's centre. On the face at z = -4 the z part is -12 +
        // 13.5 = 1.5, which agrees with a normal along +z.
        const std::array<float, 3> outwards{a[0] + b[0] + c[0] - 3 * middleX,
                                            a[1] + b[1] + c[1] - 1.5f,
                                            a[2] + b[2] + c[2] + 3 * 4.5f};
        float agree = 0.0f;
        float out = 0.0f;
        for (int i = 0; i < 3; ++i) {
            agree += winding[i] * normal[i];
            out += normal[i] * outwards[i];
        }
        EXPECT_GT(agree, 0.0f) << "face " << f << " winds against its normal";
        EXPECT_GT(out, 0.0f) << "face " << f << " faces inwards";
    }

    ExportFrame(drawn, projection, Path("mirrored.glb"));
    const tinygltf::Model model = ReadGltf(Path("mirrored.glb"));
    const auto instances = InstancesAndView(model).first;
    ASSERT_EQ(instances.size(), 2u);
    ASSERT_EQ(instances[0]->scale.size(), 3u);
    EXPECT_FLOAT_EQ(static_cast<float>(instances[0]->scale[0]), -1.0f);
    // Both boxes can share one mesh, since glTF has the reader reverse the winding when a node's
    // matrix mirrors.
    EXPECT_EQ(instances[0]->mesh, instances[1]->mesh);
}

TEST(ExportedAlphaTest, FadesGoToTheNearest64thAndStayFadingWhileOwnOpacitiesStay) {
    ModelMaterial glass;
    glass.dissolve = 0.5f;
    struct Case {
        const ModelMaterial* material;
        float alpha;
        float exported;
    };
    // An alpha equal to the material's own opacity is kept, and one above 1 counts as 1. Other
    // values are rounded, 0.3 * 64 = 19.2 to 19, but never out of the fading range: 0.001 would
    // round to 0 and gives 1 / 64, and 0.999 would round to 64 and gives 63 / 64.
    const std::vector<Case> cases = {
        {nullptr, 1.0f, 1.0f},
        {nullptr, 1.7f, 1.0f},
        {&glass, 0.5f, 0.5f},
        {nullptr, 0.4f, 26.0f / 64.0f},
        {nullptr, 0.001f, 1.0f / 64.0f},
        {nullptr, 0.999f, 63.0f / 64.0f},
        {&glass, 0.3f, 19.0f / 64.0f},
        {&glass, 0.49999f, 32.0f / 64.0f},
    };
    for (const Case& c : cases) {
        DrawItem item;
        item.material = c.material;
        item.alpha = c.alpha;
        EXPECT_FLOAT_EQ(ExportedAlpha(item), c.exported) << c.alpha;
    }
}

// A folder in the file's place cannot be replaced: what was written is removed again, and
// nothing is left beside it.
TEST_F(FrameExportTest, AFileThatCannotBeWrittenOrOfAnotherKindIsAnErrorNamingIt) {
    std::filesystem::create_directory(Path("taken.glb"));
    std::filesystem::create_directory(Path("taken.obj"));
    // Three kinds of failure: a folder that does not exist, an ending that names no format, and a
    // target name held by a folder.
    for (const std::string name : {"missing/frame.glb", "missing/frame.gltf", "missing/frame.obj",
                                   "frame.png", "frame", "taken.glb", "taken.obj"}) {
        const std::string path = Path(name);
        try {
            ExportFrame(frame, projection, path);
            ADD_FAILURE() << "no error for " << name;
        } catch (const GeneralException& error) {
            // The whole path must appear in the message, not just the file's name. An exception of
            // another type is not caught here and fails the test.
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order. After sorting, just the two folders made above
    // may remain, so neither a partly written file nor a material library has been left behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"taken.glb", "taken.obj"}));
}

TEST(ExportFormatTest, TheExtensionNamesTheFormatInAnyCase) {
    // Only the last ending counts: "a.glb.txt" is not a GLB file, and the dot in the folder
    // "dir.x" plays no part. A bare "glb" has no dot and so no extension, and an empty path gives
    // no format instead of an error.
    const std::vector<std::pair<std::string, std::optional<ExportFormat>>> cases = {
        {"a.glb", ExportFormat::BinaryGltf},
        {"dir.x/A.GLB", ExportFormat::BinaryGltf},
        {"a.gltf", ExportFormat::Gltf},
        {"a.Obj", ExportFormat::Obj},
        {"a.png", std::nullopt},
        {"glb", std::nullopt},
        {"a.glb.txt", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [path, format] : cases) {
        EXPECT_EQ(ExportFormatOf(path), format) << path;
    }
}

}  // namespace
