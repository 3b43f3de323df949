#include "rendering/StudioShaders.h"

#include "rendering/InstanceAttributes.h"

namespace StudioShaders {

namespace {

// The eye-space depth is what perspective-correct interpolation keeps exact across a
// triangle, and a pixel's distance is its depth times the length of its ray; the depth alone
// passes on, one value where the ray would take three. levelScale turns a scale level's shrunk
// eye coordinates into those all levels share, so haze and occlusion see true depths.
constexpr const char* sceneVertexBody = R"(
uniform float levelScale;
out vec3 eyeNormal;
out float eyeDepth;
flat out float alpha;

void main() {
    alpha = instanceAlpha;
    gl_Position = modelViewProjection * vec4(position, 1.0);
    eyeNormal = normalMatrix * normal;
    eyeDepth = gl_Position.w * levelScale;
}
)";

// What a material does not need is left out at compile time: a software renderer works out
// both sides of a branch for every pixel, whatever the condition. The sky's and the ground's
// light come with the material's colours: halfway between them in baseColour, and how much
// facing up or down moves from there in hemisphereSlope.
constexpr const char* sceneFragmentBody = R"(
in vec3 eyeNormal;
in float eyeDepth;
flat in float alpha;
uniform vec3 toLight;
uniform vec3 halfway;
uniform vec4 unlitColour;
uniform vec4 baseColour;
uniform vec3 diffuseProduct;
uniform vec3 specularProduct;
uniform float shininess;
uniform vec3 hemisphereSlope;
uniform vec3 up;
uniform vec3 hazeColour;
// Per unit of distance, in halvings of the surface's own colour.
uniform float hazeDensity;
// The pixel's eye-space ray over its depth, (x, y, -1), from its window coordinates.
uniform vec2 rayPerPixel;
uniform vec2 rayAtOrigin;
layout(location = 0) out vec4 fragment;
layout(location = 1) out float depth;

void main() {
#ifdef LIT
    // A mesh's zero normal lights as one facing the viewer, not as no colour at all.
    float squared = dot(eyeNormal, eyeNormal);
    vec3 n = squared > 0.0 ? eyeNormal * inversesqrt(squared) : vec3(0.0, 0.0, 1.0);
    float toLightness = dot(n, toLight);
    vec3 rgb = baseColour.rgb + dot(n, up) * hemisphereSlope +
               max(toLightness, 0.0) * diffuseProduct;
#ifdef SHINY
    float towardsHalfway = dot(n, halfway);
    if (toLightness > 0.0 && towardsHalfway > 0.0) {
        rgb += pow(towardsHalfway, shininess) * specularProduct;
    }
#endif
    rgb = clamp(rgb, 0.0, 1.0);
#else
    vec3 rgb = clamp(unlitColour.rgb, 0.0, 1.0);
#endif
    vec2 ray = gl_FragCoord.xy * rayPerPixel + rayAtOrigin;
    float d = eyeDepth * sqrt(dot(ray, ray) + 1.0);
    fragment = vec4(mix(hazeColour, rgb, exp2(-d * hazeDensity)), alpha);
    depth = eyeDepth;
}
)";

}  // namespace

std::string SceneVertex() {
    return InstanceAttributes::VertexShader(sceneVertexBody);
}

std::string SceneFragment(SceneMaterial material) {
    const char* defines = material == SceneMaterial::unlit   ? ""
                          : material == SceneMaterial::shiny ? "#define LIT\n#define SHINY\n"
                                                             : "#define LIT\n";
    return std::string("#version 330 core\n") + defines + sceneFragmentBody;
}

const char* const screenVertex = R"(#version 330 core
out vec2 ndc;

void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    ndc = corner;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Zenith to horizon above, the horizon darkening a little below it, and a glow around the
// light's direction. Worked out at the corners of a grid over the viewport and blended across
// its cells, since a gradient this smooth needs no more, and a pass over every pixel with
// powers and roots in it costs a software renderer as much as a world's drawing.
const char* const skyVertex = R"(#version 330 core
uniform ivec2 cells;
uniform vec2 inverseFocal;
uniform vec3 up;
uniform vec3 toLight;
uniform vec3 zenithColour;
uniform vec3 horizonColour;
uniform vec3 belowColour;
uniform vec3 glowColour;
uniform bool gradient;
out vec3 skyColour;

void main() {
    const ivec2 corners[6] =
        ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
    int cell = gl_VertexID / 6;
    ivec2 at = ivec2(cell % cells.x, cell / cells.x) + corners[gl_VertexID % 6];
    vec2 ndc = vec2(at) / vec2(cells) * 2.0 - 1.0;
    // On the far plane, which a cleared depth buffer holds where nothing is drawn.
    gl_Position = vec4(ndc, 1.0, 1.0);
    if (!gradient) {
        skyColour = horizonColour;
        return;
    }
    vec3 direction = normalize(vec3(ndc * inverseFocal, -1.0));
    float elevation = dot(direction, up);
    vec3 rgb = elevation >= 0.0 ? mix(horizonColour, zenithColour, pow(elevation, 0.7))
                                : mix(horizonColour, belowColour, sqrt(-elevation));
    float towardsLight = max(dot(direction, toLight), 0.0);
    rgb += glowColour * pow(towardsLight, 6.0);
    skyColour = rgb;
}
)";

const char* const skyFragment = R"(#version 330 core
in vec3 skyColour;
uniform float nothingDistance;
layout(location = 0) out vec4 fragment;
layout(location = 1) out float depth;

void main() {
    fragment = vec4(skyColour, 1.0);
    depth = nothingDistance;
}
)";

// The obscurance of each pixel by the surface around it, as the share of the samples' directions
// that rise above the pixel's surface, weighed by nearness, and never darker than `deepest`
// allows: samples on a spiral of a fixed size on screen, so that the radius in the world grows with
// the depth, which in a world whose instances are drawn at about one size on screen is the size
// of the detail the pixel shows. The spiral turns by a per-pixel angle that the blur then averages
// out. A pixel lost in the haze keeps no shadow, so that the far world fades to the horizon's
// colour evenly.
const char* const occlusionFragment = R"(#version 330 core
in vec2 ndc;
uniform sampler2D depths;
uniform vec2 inverseFocal;
uniform vec2 texel;
uniform float radiusPixels;
uniform float worldRadiusPerDepth;
uniform int sampleCount;
uniform float strength;
uniform float deepest;
uniform float hazeDensity;
uniform float nothingDistance;
// The occlusion, and the depth that the blur weighs its samples by.
layout(location = 0) out vec2 occlusionAndDepth;

// The eye position at the centre of a depth texel, whole texels apart from the pixel's own, so
// that a surface seen at a grazing angle stays even.
vec3 EyeAt(ivec2 at) {
    at = clamp(at, ivec2(0), textureSize(depths, 0) - 1);
    vec2 ray = ((vec2(at) + 0.5) * texel * 2.0 - 1.0) * inverseFocal;
    return vec3(ray, -1.0) * texelFetch(depths, at, 0).r;
}

void main() {
    ivec2 here = ivec2((ndc * 0.5 + 0.5) / texel);
    float z = texelFetch(depths, here, 0).r;
    if (z >= nothingDistance) {
        occlusionAndDepth = vec2(1.0, z);
        return;
    }
    vec3 p = EyeAt(here);
    // The normal from the nearer neighbour on each axis, so that an edge does not tilt it.
    vec3 right = EyeAt(here + ivec2(1, 0)) - p;
    vec3 left = p - EyeAt(here - ivec2(1, 0));
    vec3 above = EyeAt(here + ivec2(0, 1)) - p;
    vec3 below = p - EyeAt(here - ivec2(0, 1));
    vec3 dx = dot(right, right) < dot(left, left) ? right : left;
    vec3 dy = dot(above, above) < dot(below, below) ? above : below;
    // Neighbours that coincide (a surface seen edge on) give no plane: face the viewer then.
    vec3 across = cross(dx, dy);
    vec3 n = dot(across, across) > 0.0 ? normalize(across) : -normalize(p);
    float worldRadius = z * worldRadiusPerDepth;
    float spin =
        6.2831853 * fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    float sum = 0.0;
    for (int i = 0; i < sampleCount; ++i) {
        float t = (float(i) + 0.5) / float(sampleCount);
        float angle = spin + t * 7.0 * 6.2831853;
        vec2 offset = vec2(cos(angle), sin(angle)) * t * radiusPixels;
        vec3 v = EyeAt(here + ivec2(round(offset))) - p;
        float vv = dot(v, v);
        float reach = max(0.0, 1.0 - vv / (worldRadius * worldRadius));
        sum += reach * max(0.0, (dot(v, n) - 0.003 * z) / sqrt(vv + 0.0001 * z * z));
    }
    float obscured = clamp(strength * sum / float(sampleCount), 0.0, 1.0);
    float haze = 1.0 - exp2(-length(p) * hazeDensity);
    float lit = 1.0 - deepest * obscured * (1.0 - haze);
    occlusionAndDepth = vec2(isnan(lit) ? 1.0 : lit, z);
}
)";

// A 4 by 4 box around the pixel, each sample weighed by how near its depth is to the pixel's
// own, so a shadow does not bleed from a near edge onto the far world behind it. The
// depths come with the occlusion, one fetch for both.
const char* const blurFragment = R"(#version 330 core
in vec2 ndc;
uniform sampler2D occlusions;
uniform vec2 texel;
layout(location = 0) out float occlusion;

void main() {
    vec2 uv = ndc * 0.5 + 0.5;
    float d = texture(occlusions, uv).g;
    float sum = 0.0;
    float weights = 0.0;
    for (int y = -2; y < 2; ++y) {
        for (int x = -2; x < 2; ++x) {
            vec2 at = uv + (vec2(x, y) + 0.5) * texel;
            vec2 sampled = texture(occlusions, at).rg;
            float other = sampled.g;
            float apart = 200.0 * abs(other - d) / max(d, 1e-6);
            float w = 1.0 / (1.0 + apart * apart);
            sum += w * sampled.r;
            weights += w;
        }
    }
    occlusion = weights > 0.0 ? sum / weights : 1.0;
}
)";

// The edge smoothing follows the luma of the four diagonal neighbours: across an edge it
// blends along it, up to a few pixels, and leaves flat areas untouched.
const char* const compositeFragment = R"(#version 330 core
in vec2 ndc;
uniform sampler2D colours;
uniform sampler2D occlusions;
uniform vec2 texel;
uniform bool smoothEdges;
uniform bool occluded;
out vec4 fragment;

float Luma(vec3 rgb) {
    return dot(rgb, vec3(0.299, 0.587, 0.114));
}

vec3 SmoothedColour(vec2 uv) {
    vec3 m = texture(colours, uv).rgb;
    vec3 nw = texture(colours, uv + vec2(-1.0, 1.0) * texel).rgb;
    vec3 ne = texture(colours, uv + vec2(1.0, 1.0) * texel).rgb;
    vec3 sw = texture(colours, uv + vec2(-1.0, -1.0) * texel).rgb;
    vec3 se = texture(colours, uv + vec2(1.0, -1.0) * texel).rgb;
    float lm = Luma(m);
    float lnw = Luma(nw);
    float lne = Luma(ne);
    float lsw = Luma(sw);
    float lse = Luma(se);
    float lowest = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float highest = max(lm, max(max(lnw, lne), max(lsw, lse)));
    if (highest - lowest < max(0.0312, highest * 0.125)) {
        return m;
    }
    vec2 along = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(along.x), abs(along.y)) + reduce);
    along = clamp(along * scale, vec2(-8.0), vec2(8.0)) * texel;
    vec3 a = 0.5 * (texture(colours, uv - along / 6.0).rgb + texture(colours, uv + along / 6.0).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(colours, uv - along * 0.5).rgb +
                               texture(colours, uv + along * 0.5).rgb);
    float lb = Luma(b);
    return (lb < lowest || lb > highest) ? a : b;
}

void main() {
    vec2 uv = ndc * 0.5 + 0.5;
    vec3 rgb = smoothEdges ? SmoothedColour(uv) : texture(colours, uv).rgb;
    fragment = vec4(occluded ? rgb * texture(occlusions, uv).r : rgb, 1.0);
}
)";

}  // namespace StudioShaders
