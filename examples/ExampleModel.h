#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

// A small mesh model built from shapes in a symbol's unit cube, written as one OBJ object with
// its own MTL library.
class ExampleModel {
public:
    using Vec3 = std::array<float, 3>;

    struct Material {
        std::string name;
        Vec3 diffuse;
        Vec3 specular = {0.3f, 0.3f, 0.3f};
        float shininess = 32.0f;
        float dissolve = 1.0f;
    };

    explicit ExampleModel(std::string name) : name(std::move(name)) {}

    // Shapes that follow use this material, which joins the model's library.
    void UseMaterial(const Material& material);

    void AddBox(Vec3 low, Vec3 high);
    // A square pyramid standing on the face y = low[1] with its apex at y = high[1].
    void AddPyramid(Vec3 low, Vec3 high);
    // An octahedron with its six corners on the faces of the box.
    void AddOctahedron(Vec3 low, Vec3 high);
    // A geodesic sphere with smooth normals, stretched to fill the box.
    void AddSphere(Vec3 low, Vec3 high, int subdivisions);
    // A closed solid of `sides` flat sides between y = low[1] and y = high[1], its top and
    // bottom scaled from the box's ellipse: a top scale of 0 gives a cone pointing up, a bottom
    // scale of 0 one pointing down, 1 and 1 a prism.
    void AddLathe(Vec3 low, Vec3 high, int sides, float topScale, float bottomScale = 1.0f);

    int TriangleCount() const;
    // Writes <name>.obj and <name>.mtl into `directory` and returns the OBJ file's path.
    std::filesystem::path Write(const std::filesystem::path& directory) const;

private:
    struct Corner {
        int vertex;
        int normal;
    };
    struct Face {
        int material;
        std::vector<Corner> corners;
    };

    int AddVertex(Vec3 position);
    int AddNormal(Vec3 direction);
    // A flat polygon; its normal follows the corner order by the right-hand rule.
    void AddFlatFace(const std::vector<Vec3>& corners);

    std::string name;
    std::vector<Material> materials;
    int currentMaterial = -1;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Face> faces;
};
