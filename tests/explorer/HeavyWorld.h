#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Writes the rest of a world folder whose one symbol "Dense" is drawn with the model in
// "dense.obj" and places eight copies of itself, each half its size, in its cube's corners.
inline void WriteDenseSymbol(const std::filesystem::path& folder) {
    std::ofstream(folder / "dense.mtl") << "newmtl clay\nKa 0.3 0.3 0.3\nKd 0.7 0.6 0.5\n";
    std::ofstream(folder / "symbols.txt") << "Dense = T:0.5 M:dense.obj\n"
                                             "Dense -> nofade Dense-1.obj\n";
    // One box per child: vertex 3 is where its origin goes, vertices 2, 4 and 7 the ends of its
    // x, y and z edges.
    std::ofstream children(folder / "Dense-1.obj");
    int child = 0;
    for (const float x : {0.0f, 0.5f}) {
        for (const float y : {0.0f, 0.5f}) {
            for (const float z : {0.0f, 0.5f}) {
                children << "o Dense." << child++ << '\n';
                constexpr float h = 0.5f;
                const float corners[8][3] = {{h, h, 0}, {h, 0, 0}, {0, 0, 0}, {0, h, 0},
                                             {h, h, h}, {h, 0, h}, {0, 0, h}, {0, h, h}};
                for (const auto& corner : corners) {
                    children << "v " << x + corner[0] << ' ' << y + corner[1] << ' '
                             << z + corner[2] << '\n';
                }
            }
        }
    }
}

// Writes into `folder` a world whose frames take many seconds on a software renderer: one
// symbol drawn with a dense mesh that places eight copies of itself, each half its size. The
// mesh is a grid of `cells` by `cells` squares whose corners are displaced at random in all
// three directions, so no two neighbouring triangles lie in one plane and a simplifier finds
// little to merge. Returns the folder, as the explorer takes it.
inline std::string WriteHeavyWorld(const std::filesystem::path& folder, int cells = 320) {
    std::filesystem::create_directories(folder);
    std::mt19937 random(20270103u);
    std::uniform_real_distribution<float> shift(-0.4f, 0.4f);
    std::uniform_real_distribution<float> height(0.3f, 0.7f);
    std::ofstream mesh(folder / "dense.obj");
    mesh << "mtllib dense.mtl\no Dense\n";
    for (int row = 0; row <= cells; ++row) {
        for (int column = 0; column <= cells; ++column) {
            mesh << "v " << (static_cast<float>(column) + shift(random)) / static_cast<float>(cells)
                 << ' ' << height(random) << ' '
                 << (static_cast<float>(row) + shift(random)) / static_cast<float>(cells) << '\n';
        }
    }
    mesh << "usemtl clay\n";
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            const int corner = row * (cells + 1) + column + 1;
            const int below = corner + cells + 1;
            mesh << "f " << corner << ' ' << below << ' ' << corner + 1 << "\nf " << corner + 1
                 << ' ' << below << ' ' << below + 1 << '\n';
        }
    }
    WriteDenseSymbol(folder);
    return folder.string() + "/";
}

// Writes into `folder` a world as above whose model is slow to read but quick to draw: a box
// of twelve triangles after `unusedVertices` vertices that no face uses. Returns the folder.
inline std::string WriteSlowLoadingWorld(const std::filesystem::path& folder, int unusedVertices) {
    std::filesystem::create_directories(folder);
    std::ofstream mesh(folder / "dense.obj");
    mesh << "mtllib dense.mtl\no Dense\n";
    for (int v = 0; v < unusedVertices; ++v) {
        mesh << "v 0.5 0.5 0.5\n";
    }
    for (const char* corner :
         {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"}) {
        mesh << "v " << corner << '\n';
    }
    mesh << "usemtl clay\n";
    const int b = unusedVertices;
    const int faces[12][3] = {{1, 3, 2}, {1, 4, 3}, {5, 6, 7}, {5, 7, 8}, {1, 2, 6}, {1, 6, 5},
                              {4, 7, 3}, {4, 8, 7}, {1, 5, 8}, {1, 8, 4}, {2, 3, 7}, {2, 7, 6}};
    for (const auto& face : faces) {
        mesh << "f " << b + face[0] << ' ' << b + face[1] << ' ' << b + face[2] << '\n';
    }
    WriteDenseSymbol(folder);
    return folder.string() + "/";
}
