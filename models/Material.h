#pragma once

#include <array>
#include <string>

// One named material of an MTL library, with the colour and lighting values the renderer needs.
struct Material {
    // A material without "Ns" gets a moderate highlight inside OpenGL's 0..128 exponent range;
    // an exponent of 0 would spread a set specular colour over the whole surface.
    static constexpr float defaultShininess = 32.0f;
    // A material without "d" is fully opaque, as MTL files assume.
    static constexpr float defaultDissolve = 1.0f;

    std::string name;
    float shininess = defaultShininess;
    std::array<float, 3> ambient{0.0f, 0.0f, 0.0f};
    std::array<float, 3> diffuse{0.0f, 0.0f, 0.0f};
    std::array<float, 3> specular{0.0f, 0.0f, 0.0f};
    float dissolve = defaultDissolve;
    bool specularLighting = false;
};
