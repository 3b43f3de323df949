/*
 * Flattens a drawn frame into text: a FrameContent lists the instances, their parts and their
 * looks, and ObjWriter walks them while WriteMaterials writes the looks. Each instance gets a
 * Placement, which moves its points and normals before they are written, so a mesh drawn by
 * several instances is written out once for each. Faces and lines refer to points by running
 * number, so the counts of points and normals already written are carried through the whole walk.
 * All text passes through TextFile, which puts nothing under the final name until Close, and the
 * materials are closed before the geometry.
 */
#include "export/ObjExport.h"

#include "export/FrameContent.h"
#include "foundation/SafeFileWriter.h"
#include "rendering/GraphicsFrame.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Vector3 = std::array<float, 3>;

// Text is gathered in memory and written in pieces this large.
constexpr std::size_t flushAt = 1 << 20;

// A text file written through a buffer, numbers formatted without the stream's locale. It takes
// its name only once it is whole (Close): a failure leaves an older file of that name as it was.
class TextFile {
public:
    // The 4096 spare bytes take the line that crosses the threshold, since the size is tested only
    // at line ends; a longer line merely makes the string grow.
    explicit TextFile(const std::string& path) : file(path) { text.reserve(flushAt + 4096); }

    TextFile& operator<<(std::string_view words) {
        text.append(words);
        return *this;
    }
    TextFile& operator<<(float number) { return Number(number); }
    TextFile& operator<<(std::uint64_t number) { return Number(number); }
    TextFile& Line() {
        text.push_back('\n');
        if (text.size() >= flushAt) {
            Flush();
        }
        return *this;
    }
    TextFile& Three(std::string_view keyword, const Vector3& v) {
        return (*this << keyword << " " << v[0] << " " << v[1] << " " << v[2]).Line();
    }

    // Must come after the last line: it writes out the remainder that never reached the threshold,
    // then commits. Without it the text gathered since the last flush is lost and the file does
    // not take its name.
    void Close() {
        Flush();
        file.Commit();
    }

private:
    template <class Value>
    TextFile& Number(Value number) {
        // Room for the longest output of either type: 20 digits for a 64-bit integer, fewer than
        // 20 characters for the shortest form of a float. to_chars adds no terminator, so the
        // length comes from the returned pointer.
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        text.append(digits, written.ptr);
        return *this;
    }
    void Flush() {
        file.Append(text);
        text.clear();
    }

    SafeFileWriter::Output file;
    std::string text;
    bool closed = false;
};

// An instance's placement: positions through its matrix, normals through the inverse
// transpose of its 3x3 part (the cofactors, turned round for a mirroring matrix).
class Placement {
public:
    // Keeps a reference to the matrix, which must outlive the placement.
    explicit Placement(const Matrix4& m) : m(m) {
        const auto at = [&m](int row, int column) {
            return static_cast<double>(m[column * 4 + row]);
        };
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Taking the next two rows and columns cyclically gives each cofactor its sign
                // without a separate plus or minus. For row 0, column 1 the rows are 1, 2 and the
                // columns 2, 0, which yields the negated minor.
                const int r1 = (row + 1) % 3, r2 = (row + 2) % 3;
                const int c1 = (column + 1) % 3, c2 = (column + 2) % 3;
                cofactor[row][column] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
            }
        }
        // Expansion along the first row, reusing the cofactors. They equal the inverse transpose
        // times the determinant, so a negative determinant would point normals backwards. Scaling
        // by (-1, 1, 1) gives cofactors (1, -1, -1) on the diagonal and determinant -1; negated
        // they are (-1, 1, 1), the true inverse transpose.
        double determinant = 0.0;
        for (int column = 0; column < 3; ++column) {
            determinant += at(0, column) * cofactor[0][column];
        }
        mirrors = determinant < 0.0;
        if (mirrors) {
            for (auto& row : cofactor) {
                for (double& value : row) {
                    value = -value;
                }
            }
        }
    }

    Vector3 Position(const Vector3& p) const {
        Vector3 result;
        for (int row = 0; row < 3; ++row) {
            // The matrix is stored by columns, so elements 12 to 14 are the translation. The
            // point's w is taken as 1 and the bottom row is not used.
            result[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
        }
        return result;
    }
    Vector3 Normal(const Vector3& n) const {
        Vector3 result;
        for (int row = 0; row < 3; ++row) {
            // No division by the determinant, so a matrix that flattens space causes no division
            // by zero here; the leftover factor affects only the length, which is why the result
            // goes through UnitNormal.
            result[row] = static_cast<float>(cofactor[row][0] * n[0] + cofactor[row][1] * n[1] +
                                             cofactor[row][2] * n[2]);
        }
        return UnitNormal(result);
    }
    // Whether the placement turns space inside out, so that its faces must wind the other way
    // round to face their normals.
    bool Mirrors() const { return mirrors; }

private:
    const Matrix4& m;
    double cofactor[3][3];
    bool mirrors = false;
};

// A mesh's distinct corner normals, written once per instance, and each corner's among them.
struct MeshNormals {
    std::vector<Vector3> normals;
    // Three entries per triangle in mesh order: corner c of triangle t is at 3 * t + c.
    std::vector<std::uint32_t> ofCorner;
};

MeshNormals CollectNormals(const Model::Mesh& mesh) {
    MeshNormals result;
    std::map<Vector3, std::uint32_t> index;
    for (const Model::Triangle& triangle : mesh.triangles) {
        for (const Vector3& normal : triangle.normals) {
            // The size is read before the insertion, so a new normal's index is the place it is
            // about to take in the list. Only exactly equal normals are merged: corners A, A, B
            // give the list A, B and the indices 0, 0, 1.
            const auto [found, added] =
                index.try_emplace(normal, static_cast<std::uint32_t>(result.normals.size()));
            if (added) {
                result.normals.push_back(normal);
            }
            result.ofCorner.push_back(found->second);
        }
    }
    return result;
}

void WriteMaterials(const FrameContent& content, const std::string& path) {
    TextFile mtl(path);
    mtl << "# Materials of the frame exported by Vantorel";
    mtl.Line();
    for (const FrameContent::Look& look : content.Looks()) {
        const ModelMaterial& material = *look.material;
        // Without lighting the surface shows its ambient colour, as it is drawn.
        const std::array<float, 4>& colour = look.lighting ? material.diffuse : material.ambient;
        (mtl << "newmtl " << look.name).Line();
        mtl.Three("Ka", {material.ambient[0], material.ambient[1], material.ambient[2]});
        mtl.Three("Kd", {colour[0], colour[1], colour[2]});
        mtl.Three("Ks", {material.specular[0], material.specular[1], material.specular[2]});
        (mtl << "Ns " << material.shininess).Line();
        (mtl << "d " << look.alpha).Line();
        (mtl << "illum " << std::uint64_t{material.specularLighting && look.lighting ? 2u : 1u})
            .Line();
    }
    mtl.Close();
}

// Writes geometry in one pass. The two counts hold what earlier parts have written and serve as
// the base for the next part's references, so each must grow by exactly the number of "v" or "vn"
// lines written.
class ObjWriter {
public:
    explicit ObjWriter(const std::string& path) : obj(path) {}

    void Write(const FrameContent& content, const std::string& materialsName) {
        obj << "# Frame exported by Vantorel: every instance placed in eye coordinates";
        obj.Line();
        (obj << "mtllib " << materialsName).Line();
        (obj << "o frame").Line();
        for (std::size_t i = 0; i < content.Instances().size(); ++i) {
            const FrameContent::Instance& instance = content.Instances()[i];
            (obj << "g " << instance.name).Line();
            const Placement placement(instance.modelView);
            for (std::uint32_t p = 0; p < instance.partCount; ++p) {
                const FrameContent::Part& part = content.Parts()[instance.firstPart + p];
                (obj << "usemtl " << content.Looks()[part.look].name).Line();
                // The kind decides which fields are read: a line item supplies its two end points,
                // while any other item must have a mesh, which is dereferenced untested.
                if (part.item->kind == DrawItem::lineKind) {
                    WriteLine(*part.item, placement);
                } else {
                    WriteMesh(*part.item, placement);
                }
            }
        }
    }

    // Once the materials are written, so that the frame never names a library that is not there.
    void Close() { obj.Close(); }

private:
    void WriteLine(const DrawItem& item, const Placement& placement) {
        for (int end = 0; end < 2; ++end) {
            const Vector4& point = item.lineVertices[end];
            obj.Three("v", placement.Position({point.x, point.y, point.z}));
        }
        (obj << "l " << vertexCount + 1 << " " << vertexCount + 2).Line();
        // OBJ numbers points from 1 over the whole file: with 8 points written before, the line is
        // "l 9 10" and the count becomes 10.
        vertexCount += 2;
    }

    void WriteMesh(const DrawItem& item, const Placement& placement) {
        const Model::Mesh& mesh = *item.mesh;
        for (const Vector3& position : mesh.vertices) {
            obj.Three("v", placement.Position(position));
        }
        if (item.asLines) {
            // The corners' stream taken two at a time, as the mesh is drawn.
            std::uint64_t pending = 0;
            // Pairs run on across triangles: corners 0, 1, 2 and 0, 2, 3 in a first mesh give "l 1
            // 2", "l 3 1" and "l 3 4". With an odd number of corners the last one has no partner
            // and is dropped.
            bool hasPending = false;
            for (const Model::Triangle& triangle : mesh.triangles) {
                for (std::int32_t index : triangle.indices) {
                    const std::uint64_t number =
                        vertexCount + static_cast<std::uint64_t>(index) + 1;
                    if (hasPending) {
                        (obj << "l " << pending << " " << number).Line();
                    }
                    pending = number;
                    hasPending = !hasPending;
                }
            }
        } else {
            // The distinct normals are shared by all instances of the mesh, but their values are
            // written again each time because every placement turns them differently.
            const MeshNormals& normals = NormalsOf(mesh);
            for (const Vector3& normal : normals.normals) {
                obj.Three("vn", placement.Normal(normal));
            }
            // A mirror image's corners are taken in the other order: front faces wind
            // counter-clockwise in every reader.
            static constexpr std::array<int, 3> inOrder = {0, 1, 2};
            static constexpr std::array<int, 3> reversed = {0, 2, 1};
            const std::array<int, 3>& order = placement.Mirrors() ? reversed : inOrder;
            for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
                const Model::Triangle& triangle = mesh.triangles[t];
                obj << "f";
                for (const int c : order) {
                    // The empty place between the slashes is the texture coordinate. With 8 points
                    // and 6 normals written before, corner index 3 with normal 2 becomes "12//9".
                    // The same c picks point and normal, so reversing the order keeps them
                    // together.
                    obj << " " << vertexCount + static_cast<std::uint64_t>(triangle.indices[c]) + 1
                        << "//" << normalCount + normals.ofCorner[3 * t + c] + 1;
                }
                obj.Line();
            }
            // Advanced only after the faces, which use the old count as their base, and only in
            // this branch, since meshes drawn as lines write no normals.
            normalCount += normals.normals.size();
        }
        // Both branches number from the old count, so it moves on only here.
        vertexCount += mesh.vertices.size();
    }

    // Collects a mesh's normals on first use and keeps them for later instances. The key is the
    // mesh's address, so meshes must stay in place and unchanged while the writer is in use. The
    // returned reference survives later insertions, as unordered_map does not move its elements.
    const MeshNormals& NormalsOf(const Model::Mesh& mesh) {
        auto found = normalsOf.find(&mesh);
        if (found == normalsOf.end()) {
            found = normalsOf.emplace(&mesh, CollectNormals(mesh)).first;
        }
        return found->second;
    }

    TextFile obj;
    std::uint64_t vertexCount = 0;
    std::uint64_t normalCount = 0;
    std::unordered_map<const Model::Mesh*, MeshNormals> normalsOf;
};

}  // namespace

// For "out/a.obj" the materials go to "out/a.mtl", but the OBJ names just "a.mtl", which readers
// look up beside it, so the pair can be moved together. An exception from WriteMaterials skips the
// final Close, leaving the OBJ uncommitted.
void WriteObjFile(const GraphicsFrame& frame, const std::string& path) {
    const FrameContent content(frame);
    std::filesystem::path materials(path);
    materials.replace_extension(".mtl");
    ObjWriter obj(path);
    obj.Write(content, materials.filename().string());
    WriteMaterials(content, materials.string());
    obj.Close();
}
