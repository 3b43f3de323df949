/*
 * Builds a mesh from simple solids and writes it as an OBJ file with an MTL library. The shape
 * methods append to shared lists of vertices, normals and faces, and each face records the
 * material current at that moment, so UseMaterial comes before the shapes it colours. Flat shapes
 * go through AddFlatFace, which derives the normal from the corner order; the sphere adds its own
 * smooth normals. Indices are zero-based in memory and become one-based in Write.
 */
#include "examples/ExampleModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace {

using Vec3 = ExampleModel::Vec3;

Vec3 Subtract(Vec3 a, Vec3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The vector must not have zero length, or the division gives no usable direction.
Vec3 Normalized(Vec3 v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Maps a point of the cube [-1, 1]³ into the box.
Vec3 IntoBox(Vec3 unit, Vec3 low, Vec3 high) {
    Vec3 result;
    for (int i = 0; i < 3; ++i) {
        // A coordinate of -1 lands on low, 0 on the centre and 1 on high: with low 0.2 and high
        // 0.8, 0 gives 0.2 + 0.5 * 0.6 = 0.5.
        result[i] = low[i] + (unit[i] + 1.0f) * 0.5f * (high[i] - low[i]);
    }
    return result;
}

std::string Number(float value) {
    char text[32];
    // Six significant digits: one third is written as 0.333333.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Triple(Vec3 v) {
    return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
}

}  // namespace

void ExampleModel::UseMaterial(const Material& material) {
    for (std::size_t i = 0; i < materials.size(); ++i) {
        // Materials are told apart by name alone: a second one with a known name selects the
        // first, and its own colours are ignored.
        if (materials[i].name == material.name) {
            currentMaterial = static_cast<int>(i);
            return;
        }
    }
    materials.push_back(material);
    currentMaterial = static_cast<int>(materials.size()) - 1;
}

int ExampleModel::AddVertex(Vec3 position) {
    vertices.push_back(position);
    return static_cast<int>(vertices.size()) - 1;
}

int ExampleModel::AddNormal(Vec3 direction) {
    normals.push_back(Normalized(direction));
    return static_cast<int>(normals.size()) - 1;
}

// Needs at least three corners, the first three not on one line, since their cross product is the
// normal. Corners get fresh vertices even where faces touch, and all share the one normal, which
// keeps edges sharp.
void ExampleModel::AddFlatFace(const std::vector<Vec3>& corners) {
    const int normal =
        AddNormal(Cross(Subtract(corners[1], corners[0]), Subtract(corners[2], corners[0])));
    Face face{currentMaterial, {}};
    for (const Vec3& corner : corners) {
        face.corners.push_back({AddVertex(corner), normal});
    }
    faces.push_back(std::move(face));
}

void ExampleModel::AddBox(Vec3 l, Vec3 h) {
    // The faces run +z, -z, +x, -x, +y, -y, each with its corners counter-clockwise seen from
    // outside, so that the normals point outwards.
    AddFlatFace({{l[0], l[1], h[2]}, {h[0], l[1], h[2]}, {h[0], h[1], h[2]}, {l[0], h[1], h[2]}});
    AddFlatFace({{h[0], l[1], l[2]}, {l[0], l[1], l[2]}, {l[0], h[1], l[2]}, {h[0], h[1], l[2]}});
    AddFlatFace({{h[0], l[1], h[2]}, {h[0], l[1], l[2]}, {h[0], h[1], l[2]}, {h[0], h[1], h[2]}});
    AddFlatFace({{l[0], l[1], l[2]}, {l[0], l[1], h[2]}, {l[0], h[1], h[2]}, {l[0], h[1], l[2]}});
    AddFlatFace({{l[0], h[1], h[2]}, {h[0], h[1], h[2]}, {h[0], h[1], l[2]}, {l[0], h[1], l[2]}});
    AddFlatFace({{l[0], l[1], l[2]}, {h[0], l[1], l[2]}, {h[0], l[1], h[2]}, {l[0], l[1], h[2]}});
}

void ExampleModel::AddPyramid(Vec3 l, Vec3 h) {
    const Vec3 apex = {(l[0] + h[0]) * 0.5f, h[1], (l[2] + h[2]) * 0.5f};
    const Vec3 base[4] = {
        {l[0], l[1], l[2]}, {h[0], l[1], l[2]}, {h[0], l[1], h[2]}, {l[0], l[1], h[2]}};
    for (int i = 0; i < 4; ++i) {
        // The base corners run from +x towards +z, which faces down; a side therefore takes its
        // two in reverse to face outwards.
        AddFlatFace({base[(i + 1) % 4], base[i], apex});
    }
    AddFlatFace({base[0], base[1], base[2], base[3]});
}

void ExampleModel::AddOctahedron(Vec3 l, Vec3 h) {
    const Vec3 axes[6] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    auto at = [&](int i) { return IntoBox(axes[i], l, h); };
    for (int i = 0; i < 4; ++i) {
        // Corners 0 to 3 circle the z axis counter-clockwise. The halves meeting at +z keep that
        // order and those at -z swap it, so both face outwards.
        AddFlatFace({at(i), at((i + 1) % 4), at(4)});
        AddFlatFace({at((i + 1) % 4), at(i), at(5)});
    }
}

void ExampleModel::AddSphere(Vec3 l, Vec3 h, int subdivisions) {
    // The golden ratio: with it the twelve points below are the corners of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<Vec3> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& point : points) {
        point = Normalized(point);
    }
    std::vector<std::array<int, 3>> triangles = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // Each level splits a triangle into four and pushes the new points out to the unit sphere: 20
    // triangles become 80 at one level and 320 at two.
    for (int level = 0; level < subdivisions; ++level) {
        std::map<std::pair<int, int>, int> middles;
        auto middle = [&](int a, int b) {
            // The key is ordered because the two triangles sharing an edge walk it in opposite
            // directions; both must get the same midpoint, or the mesh would have duplicate
            // vertices.
            const auto key = std::minmax(a, b);
            auto found = middles.find(key);
            if (found != middles.end()) {
                return found->second;
            }
            const Vec3 pa = points[a], pb = points[b];
            points.push_back(Normalized({pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]}));
            const int index = static_cast<int>(points.size()) - 1;
            middles.emplace(key, index);
            return index;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& [a, b, c] : triangles) {
            const int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the middle one, each keeping the winding of the original.
            finer.insert(finer.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
        }
        triangles = std::move(finer);
    }
    // Earlier shapes may have filled the lists unequally, so vertices and normals have separate
    // offsets. Below, one of each is added per point, so a point's index fits both.
    const int firstVertex = static_cast<int>(vertices.size());
    const int firstNormal = static_cast<int>(normals.size());
    for (const Vec3& point : points) {
        AddVertex(IntoBox(point, l, h));
        // The box must have a nonzero extent in each direction, as the normal is divided by it.
        const Vec3 size = Subtract(h, l);
        // The normal of a stretched sphere is the unit normal divided by the stretch.
        AddNormal({point[0] / size[0], point[1] / size[1], point[2] / size[2]});
    }
    for (const auto& [a, b, c] : triangles) {
        faces.push_back({currentMaterial,
                         {{firstVertex + a, firstNormal + a},
                          {firstVertex + b, firstNormal + b},
                          {firstVertex + c, firstNormal + c}}});
    }
}

void ExampleModel::AddLathe(Vec3 l, Vec3 h, int sides, float topScale, float bottomScale) {
    const float centreX = (l[0] + h[0]) * 0.5f, centreZ = (l[2] + h[2]) * 0.5f;
    const float radiusX = (h[0] - l[0]) * 0.5f, radiusZ = (h[2] - l[2]) * 0.5f;
    auto ring = [&](float y, float scale) {
        std::vector<Vec3> points;
        for (int i = 0; i < sides; ++i) {
            // The points run from +x towards +z. With separate radii for x and z, a box that is
            // not square gives an ellipse.
            const double angle = 2.0 * std::numbers::pi * i / sides;
            points.push_back({centreX + scale * radiusX * static_cast<float>(std::cos(angle)), y,
                              centreZ + scale * radiusZ * static_cast<float>(std::sin(angle))});
        }
        return points;
    };
    const std::vector<Vec3> bottom = ring(l[1], bottomScale), top = ring(h[1], topScale);
    for (int i = 0; i < sides; ++i) {
        const int next = (i + 1) % sides;
        // A ring of scale 0 collapses to one point, so the sides become triangles; a quadrilateral
        // would have two equal corners. Only an exact 0 counts.
        if (topScale == 0.0f) {
            AddFlatFace({bottom[i], top[i], bottom[next]});
        } else if (bottomScale == 0.0f) {
            AddFlatFace({bottom[i], top[i], top[next]});
        } else {
            AddFlatFace({bottom[i], top[i], top[next], bottom[next]});
        }
    }
    if (bottomScale != 0.0f) {
        // The ring's own order faces down, as the bottom cap must; the top cap below is reversed
        // to face up.
        AddFlatFace(bottom);
    }
    if (topScale != 0.0f) {
        AddFlatFace(std::vector<Vec3>(top.rbegin(), top.rend()));
    }
}

int ExampleModel::TriangleCount() const {
    int count = 0;
    for (const Face& face : faces) {
        // A polygon of n corners counts as n - 2 triangles, as a fan does: a box gives 6 * 2 = 12,
        // a twelve-sided prism 12 * 2 + 2 * 10 = 44.
        count += static_cast<int>(face.corners.size()) - 2;
    }
    return count;
}

// The directory must exist already; files of the same names are overwritten. Stream errors stick,
// so one check at the end also covers a failed open.
std::filesystem::path ExampleModel::Write(const std::filesystem::path& directory) const {
    const std::filesystem::path objPath = directory / (name + ".obj");
    std::ofstream mtl(directory / (name + ".mtl"), std::ios::binary);
    for (const Material& material : materials) {
        mtl << "newmtl " << material.name << "\n"
            << "Ns " << Number(material.shininess) << "\n"
            << "Ka "
            << Triple({material.diffuse[0] * 0.3f, material.diffuse[1] * 0.3f,
                       material.diffuse[2] * 0.3f})
            << "\n"
            << "Kd " << Triple(material.diffuse) << "\n"
            << "Ks " << Triple(material.specular) << "\n"
            << "d " << Number(material.dissolve) << "\n"
            << "illum 2\n\n";
    }
    std::ofstream obj(objPath, std::ios::binary);
    obj << "mtllib " << name << ".mtl\n"
        << "o " << name << "\n";
    for (const Vec3& vertex : vertices) {
        obj << "v " << Triple(vertex) << "\n";
    }
    for (const Vec3& normal : normals) {
        obj << "vn " << Triple(normal) << "\n";
    }
    // The reader accepts triangles and quadrilaterals only, so larger polygons become fans.
    int material = -1;
    for (const Face& face : faces) {
        // A usemtl line is written only when the material changes. Faces added before any
        // UseMaterial carry -1, which matches the start value, so they get no such line and never
        // index `materials`.
        if (face.material != material) {
            material = face.material;
            obj << "usemtl " << materials[material].name << "\n";
        }
        const std::vector<Corner>& c = face.corners;
        auto corner = [](const Corner& k) {
            // OBJ counts from 1; the empty field between the slashes is the absent texture
            // coordinate.
            return std::to_string(k.vertex + 1) + "//" + std::to_string(k.normal + 1);
        };
        if (c.size() <= 4) {
            obj << "f";
            for (const Corner& k : c) {
                obj << " " << corner(k);
            }
            obj << "\n";
            continue;
        }
        // Five corners give the triangles 0 1 2, 0 2 3 and 0 3 4. The fan from corner 0 is right
        // only for convex polygons, which the lathe's caps are.
        for (std::size_t i = 1; i + 1 < c.size(); ++i) {
            obj << "f " << corner(c[0]) << " " << corner(c[i]) << " " << corner(c[i + 1]) << "\n";
        }
    }
    // Closing flushes the buffers, so a late write error such as a full disk shows in the check
    // below.
    obj.close();
    mtl.close();
    if (!obj || !mtl) {
        throw std::runtime_error("Cannot write the model " + objPath.string());
    }
    return objPath;
}
