#include "models/ModelMaterial.h"

namespace {

constexpr float opaqueAlpha = 1.0f;

std::array<float, 4> WithAlpha(const std::array<float, 3>& colour) {
    return {colour[0], colour[1], colour[2], opaqueAlpha};
}

}  // namespace

ModelMaterial::ModelMaterial(const Material& material)
    : shininess(material.shininess),
      ambient(WithAlpha(material.ambient)),
      diffuse(WithAlpha(material.diffuse)),
      specular(WithAlpha(material.specular)),
      dissolve(material.dissolve),
      specularLighting(material.specularLighting) {}
