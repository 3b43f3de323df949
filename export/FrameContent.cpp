/*
 * Turns a drawn frame into flat lists for the writers: parts ordered by matrix, looks without
 * repeats, and one instance per matrix that shows something. A first pass over the items counts
 * what each matrix shows, and running sums turn the counts into ranges of parts. A second pass
 * fills those ranges and gives each part the index of its look. The last loop goes through the
 * matrices, brings each to the shared scale and names its instance after its first part's symbol.
 */
#include "export/FrameContent.h"

#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

constexpr const char* defaultName = "default";
constexpr const char* unknownSymbolName = "instance";

// Replaces each blank by its own "_", so "dark  red" with two spaces becomes "dark__red";
// different names can therefore come out equal, and the callers number the repeats.
std::string FileName(const std::string& name) {
    std::string cleaned = name.empty() ? defaultName : name;
    std::replace_if(
        cleaned.begin(), cleaned.end(),
        [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }, '_');
    return cleaned;
}

// Level scales multiply the rows that give x, y and z.
Matrix4 SharedEyeCoordinates(const Matrix4& modelView, double levelScale) {
    Matrix4 result = modelView;
    if (levelScale != 1.0) {
        // Elements are stored column by column, so the translation in column 3 is scaled along
        // with the axes, while row 3 stays as it is.
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row) {
                const int i = column * 4 + row;
                result[i] = static_cast<float>(result[i] * levelScale);
            }
        }
    }
    return result;
}

}  // namespace

float ExportedAlpha(const DrawItem& item) {
    const float alpha = std::min(item.alpha, 1.0f);
    const float dissolve = item.material != nullptr ? item.material->dissolve : 1.0f;
    // An opacity below the material's own dissolve means a fade; anything else is returned
    // unrounded.
    if (!(alpha < std::min(dissolve, 1.0f))) {
        return alpha;
    }
    const float steps = FrameContent::fadeSteps;
    // With 64 steps, 0.3 gives 19.2, rounds to 19 and returns 0.296875; 0.001 rounds to 0 and is
    // raised to 1/64.
    return std::clamp(std::round(alpha * steps), 1.0f, steps - 1.0f) / steps;
}

std::array<float, 3> UnitNormal(const std::array<float, 3>& normal) {
    const double length = std::sqrt(static_cast<double>(normal[0]) * normal[0] +
                                    static_cast<double>(normal[1]) * normal[1] +
                                    static_cast<double>(normal[2]) * normal[2]);
    // Written as a negation so that a NaN length takes this branch as well as zero.
    if (!(length > 0.0) || !std::isfinite(length)) {
        return {0.0f, 0.0f, 1.0f};
    }
    return {static_cast<float>(normal[0] / length), static_cast<float>(normal[1] / length),
            static_cast<float>(normal[2] / length)};
}

FrameContent::FrameContent(const GraphicsFrame& frame) {
    const std::uint32_t matrixCount = frame.MatrixCount();
    // Items grouped by matrix, keeping their order within each group.
    std::vector<std::uint32_t> counts(matrixCount + 1, 0);
    // Meshes without triangles show nothing, and other tools' files take no empty geometry.
    const auto shows = [](const DrawItem& item) {
        return item.kind == DrawItem::lineKind
                   ? item.lineVertices != nullptr
                   : item.kind == DrawItem::meshKind && item.mesh != nullptr &&
                         !item.mesh->triangles.empty();
    };
    std::uint32_t shown = 0;
    for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
        if (shows(frame.GetItem(i))) {
            // Counted one place further on, so that the sums below leave each matrix's first part
            // at its own index: counts of 2, 0 and 3 are held as 0, 2, 0, 3 and become 0, 2, 2, 5.
            ++counts[frame.GetItem(i).matrixIndex + 1];
            ++shown;
        }
    }
    for (std::uint32_t m = 0; m < matrixCount; ++m) {
        counts[m + 1] += counts[m];
    }
    // The fill advances this copy; `counts` must keep the starts for the instances made
    // afterwards.
    std::vector<std::uint32_t> next(counts.begin(), counts.end() - 1);
    parts.resize(shown);
    std::map<std::tuple<const ModelMaterial*, float, bool>, std::uint32_t> lookIndex;
    std::set<std::string> names;
    for (std::uint32_t i = 0; i < frame.ItemCount(); ++i) {
        const DrawItem& item = frame.GetItem(i);
        if (!shows(item)) {
            continue;
        }
        const ModelMaterial* material =
            item.material != nullptr ? item.material : &FrameRenderer::DefaultMaterial();
        const float alpha = ExportedAlpha(item);
        // The size before the push below is the index the new look will get, so indices match
        // positions in `looks`.
        const auto [found, added] =
            lookIndex.try_emplace({material, alpha, item.lighting}, looks.size());
        if (added) {
            const std::string base = FileName(material->name);
            std::string name = base;
            // Tries suffixes until one is free: if "red" and "red-2" are taken, another "red"
            // becomes "red-3".
            for (int copy = 2; names.count(name) != 0; ++copy) {
                name = base + "-" + std::to_string(copy);
            }
            names.insert(name);
            looks.push_back(Look{material, alpha, item.lighting, name});
        }
        parts[next[item.matrixIndex]++] = Part{&item, found->second};
    }
    std::map<std::string, std::uint32_t> instancesNamed;
    for (std::uint32_t m = 0; m < matrixCount; ++m) {
        const std::uint32_t partCount = counts[m + 1] - counts[m];
        if (partCount == 0) {
            continue;
        }
        // The first part's scale level and symbol stand for all parts of the matrix.
        const DrawItem& first = *parts[counts[m]].item;
        const double levelScale = frame.LevelScale(first.scaleLevel);
        largestLevelScale = std::max(largestLevelScale, levelScale);
        const std::string symbol =
            FileName(first.symbolName != nullptr ? *first.symbolName : unknownSymbolName);
        const std::uint32_t earlier = instancesNamed[symbol]++;
        instances.push_back(
            Instance{SharedEyeCoordinates(frame.GetMatrix(m), levelScale), counts[m], partCount,
                     levelScale, earlier == 0 ? symbol : symbol + "." + std::to_string(earlier)});
    }
    light = frame.Light();
}
