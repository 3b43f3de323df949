/*
 * Turns the text and OBJ objects of a symbols directory into parsed symbols and placed children.
 * The path helpers settle how names in the text become file paths, reading and parsing are
 * separate so that a caller can keep the text, and each object of a production file is then
 * matched to a symbol and its vertices made into a matrix. Placements that could not be inverted
 * later are refused here, with messages naming the object and file.
 */
#include "world/detail/SymbolsDirectory.h"

#include "foundation/RegularFile.h"
#include "world/PlacementBox.h"
#include "world/WorldDefinition.h"
#include "world/WorldFileLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

// Why a box cannot place a child, or null when it can: numbers too large for the placement to
// hold, or a box flat or smaller than floats can invert, whose child would vanish and every
// placement inside it divide by 0.
const char* PlacementFlaw(const Matrix4& placement) {
    // Must come before the determinant: infinities could make that NaN, which compares false with
    // the limit and would pass.
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(placement[i])) {
            return "a box too large for its placement to hold";
        }
    }
    // The matrix is stored by columns, so at(0, 2) reads placement[8]. Doubles keep products of
    // three tiny floats from underflowing to 0.
    const auto at = [&placement](int row, int column) {
        return static_cast<double>(placement[column * 4 + row]);
    };
    const double determinant = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                               at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                               at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    const double smallestEdge = std::numeric_limits<float>::min();
    // The determinant is the box's volume scale: edges 2, 3 and 0 give 0 and are refused. The
    // absolute value lets mirrored boxes, whose determinant is negative, through.
    if (std::abs(determinant) < smallestEdge * smallestEdge * smallestEdge) {
        return "a box that is flat or too small to place a child";
    }
    return nullptr;
}

}  // namespace

namespace SymbolsDirectory {

std::string WithoutTrailingSlashes(std::string directory) {
    // Stops at one character so that the root "/" survives; "world//" becomes "world", and an
    // empty name stays empty.
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

std::string FilePath(const std::string& directory, const std::string& name) {
    std::string path = directory + "/" + name;
    // The path holds at least the "/" just added, so a last non-blank is always found. With
    // directory "world", the name "models\tree.obj" followed by a space gives
    // "world/models/tree.obj".
    path.erase(path.find_last_not_of(" \t\r\n") + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string ReadSymbolsText(const std::string& directory) {
    return RegularFile::Read(directory + "/symbols.txt", WorldFileLimits::FolderFile,
                             "symbols file");
}

std::unique_ptr<SymbolsFile> ParseSymbolsFile(const std::string& directory,
                                              const std::string& text) {
    const std::string path = directory + "/symbols.txt";
    std::istringstream file(text);
    try {
        return std::make_unique<SymbolsFile>(file);
    } catch (const SymbolsFile::ParseException& error) {
        // The parser sees only a stream, so the path is added to its error here.
        throw SymbolsFile::ParseException(error, path);
    }
}

// The result points into `file` and `symbols`, so both must outlive it.
std::vector<PlacedChild> PlacedChildren(const OBJFile& file, const SymbolsFile& symbols,
                                        const std::string& named) {
    std::vector<PlacedChild> children;
    for (const auto& object : file.Objects()) {
        // The part from the first "." on only tells objects apart: "tree.001" and "tree.002" both
        // place "tree". Without a ".", find gives npos and substr takes the whole name.
        const SymbolDefinition* child =
            symbols.FindSymbol(object->name.substr(0, object->name.find('.')));
        if (child == nullptr) {
            throw WorldDefinition::LoadException("Symbol '" + object->name +
                                                 "' was not defined, referenced in " + named);
        }
        // Checked before the matrix is computed from these vertices.
        if (object->vertices.size() < PlacementBox::RequiredVertices) {
            throw WorldDefinition::LoadException("Object '" + object->name + "' in " + named +
                                                 " has " + std::to_string(object->vertices.size()) +
                                                 " vertices; placing a child takes at least " +
                                                 std::to_string(PlacementBox::RequiredVertices));
        }
        const Matrix4 placement = PlacementBox::PlacementMatrix(object->vertices);
        if (const char* flaw = PlacementFlaw(placement)) {
            throw WorldDefinition::LoadException("Object '" + object->name + "' in " + named +
                                                 " places its child with " + flaw);
        }
        children.push_back({child, object.get(), placement});
    }
    return children;
}

}  // namespace SymbolsDirectory
