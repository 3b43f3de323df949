#pragma once

#include <string>

// The GLSL of the studio look's passes. The scene shaders take the same vertex and instance
// attributes as the classic ones, so one vertex array serves both.
namespace StudioShaders {

// Lights each pixel: the material's own terms under the directional light, plus light from a
// sky above and the ground below; fades it into the haze by its distance and writes its depth
// to a second target for the contact shadows. Each kind of material has a fragment shader of
// its own, with only what it needs.
enum class SceneMaterial { lit, shiny, unlit };
std::string SceneVertex();
std::string SceneFragment(SceneMaterial material);

// A triangle over the whole viewport, passing on the normalized device coordinates.
extern const char* const screenVertex;
// The sky behind the world, or the horizon's colour alone, over a grid of cells covering the
// viewport, with the depth target set to "nothing here".
extern const char* const skyVertex;
extern const char* const skyFragment;
// Ambient occlusion from the depth target.
extern const char* const occlusionFragment;
// Smooths the occlusion's noise, not across edges between near and far.
extern const char* const blurFragment;
// Puts colour and occlusion together into the target framebuffer, smoothing edges where asked.
extern const char* const compositeFragment;

}  // namespace StudioShaders
