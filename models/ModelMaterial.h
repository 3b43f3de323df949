#pragma once

#include <array>

#include "models/Material.h"

// The renderer's form of an MTL material: colours with an alpha of 1.0, ready for OpenGL.
struct ModelMaterial {
    ModelMaterial() = default;
    explicit ModelMaterial(const Material& material);

    float shininess = Material::defaultShininess;
    std::array<float, 4> ambient{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> specular{0.0f, 0.0f, 0.0f, 1.0f};
    float dissolve = Material::defaultDissolve;
    bool specularLighting = false;
};
