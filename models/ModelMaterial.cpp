/*
 * Turns a material into the renderer's form: the constructor widens each colour to four floats,
 * then hashes the converted values into the key.
 */
#include "models/ModelMaterial.h"

#include "foundation/Fnv1a.h"

namespace {

constexpr float opaqueAlpha = 1.0f;

std::array<float, 4> WithAlpha(const std::array<float, 3>& colour) {
    return {colour[0], colour[1], colour[2], opaqueAlpha};
}

}  // namespace

ModelMaterial::ModelMaterial(const Material& material)
    : name(material.name),
      shininess(material.shininess),
      ambient(WithAlpha(material.ambient)),
      diffuse(WithAlpha(material.diffuse)),
      specular(WithAlpha(material.specular)),
      dissolve(material.dissolve),
      specularLighting(material.specularLighting) {
    // The name is left out, so materials that differ only in name get the same key.
    Fnv1a digest;
    digest.AddValue(shininess);
    digest.AddValue(ambient);
    digest.AddValue(diffuse);
    digest.AddValue(specular);
    digest.AddValue(dissolve);
    digest.AddValue(specularLighting);
    orderKey = digest.Value() >> 1;
}
