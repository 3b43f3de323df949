#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "models/Material.h"

// The renderer's form of an MTL material: colours with an alpha of 1.0, ready for OpenGL.
struct ModelMaterial {
    ModelMaterial() = default;
    explicit ModelMaterial(const Material& material);

    // The MTL material's name, for files written for other tools; not drawn.
    std::string name;
    float shininess = Material::defaultShininess;
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> specular{0.0f, 0.0f, 0.0f, 1.0f};
    float dissolve = Material::defaultDissolve;
    bool specularLighting = false;
    // Orders draw items by material alike in every run, where the material's address, which
    // depends on the thread that happened to load it, would not: a 63-bit digest of the values
    // above, set from them by the constructor (0 for the defaults).
    std::uint64_t orderKey = 0;
};
