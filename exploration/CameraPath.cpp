/*
 * Turns path-file keys and live camera poses into keys anchored at path tree nodes, and turns them
 * back into file keys. Loading walks each key's steps down from the root, adding nodes the tree
 * lacks and sharing those it has, then checks the key's size against the key before it. The spline
 * is built from the tree and the key list, and poses are read from it alone, so every change to
 * the keys ends by rebuilding it.
 */
#include "exploration/CameraPath.h"

#include "exploration/Camera.h"
#include "world/Production.h"
#include "world/Symbol.h"
#include "world/WorldDefinition.h"

#include <algorithm>
#include <cmath>

namespace {

std::string Number(std::size_t n) {
    return std::to_string(n);
}

}  // namespace

CameraPath::CameraPath(const WorldDefinition& world, std::vector<std::string> names)
    : world(world), names(std::move(names)) {}

// Names pair with symbols by index, and the search stops at the shorter list. If two symbols share
// a name, the first one wins.
Symbol* CameraPath::SymbolNamed(const std::string& name) const {
    const auto& symbols = world.Symbols();
    for (std::size_t i = 0; i < symbols.size() && i < names.size(); ++i) {
        if (names[i] == name) {
            return symbols[i];
        }
    }
    return nullptr;
}

// A symbol that isn't found gets the index one past the last symbol, which yields the empty name
// unless the name list is longer than the symbol list. That name is static so that the returned
// reference stays valid.
const std::string& CameraPath::NameOf(const Symbol* symbol) const {
    static const std::string unnamed;
    const auto& symbols = world.Symbols();
    const auto found = std::find(symbols.begin(), symbols.end(), symbol);
    const auto index = static_cast<std::size_t>(found - symbols.begin());
    return index < names.size() ? names[index] : unnamed;
}

std::int32_t CameraPath::Resolve(const PathFile::Key& key, const std::string& fileName) {
    // Throws on every call, so the code after a check can rely on it: past the lookups `symbol` is
    // not null, and `child` is in range.
    auto fail = [&](const std::string& problem) {
        throw PathFile::ParseException(fileName, key.line, problem);
    };
    std::int32_t node = PathTree::None;
    for (std::size_t i = 0; i < key.steps.size(); ++i) {
        const PathFile::Step& step = key.steps[i];
        Symbol* symbol = nullptr;
        std::int32_t slot = -1;
        if (i == 0) {
            symbol = SymbolNamed(step.symbol);
            if (symbol == nullptr) {
                fail("the world has no symbol '" + step.symbol + "'");
            }
        } else {
            // The step above holds the child index that leads here; this step's own name only
            // confirms it. The index is also the slot under which the tree files the node.
            const PathFile::Step& above = key.steps[i - 1];
            const auto& children = tree[node].production->Children();
            const auto child = static_cast<std::size_t>(above.child);
            if (child >= children.size()) {
                fail("production " + Number(static_cast<std::size_t>(above.production)) + " of '" +
                     above.symbol + "' has no child " + Number(child) + " (it has " +
                     Number(children.size()) + ")");
            }
            symbol = children[child].symbol;
            if (NameOf(symbol) != step.symbol) {
                fail("child " + Number(child) + " of production " +
                     Number(static_cast<std::size_t>(above.production)) + " of '" + above.symbol +
                     "' is '" + NameOf(symbol) + "', not '" + step.symbol + "'");
            }
            slot = above.child;
        }
        const auto& own = symbol->OwnProductions();
        Production* production = nullptr;
        if (step.production < 0) {
            if (!own.empty()) {
                fail("'" + step.symbol + "' has productions, and the step names none");
            }
        } else if (static_cast<std::size_t>(step.production) >= own.size()) {
            fail("'" + step.symbol + "' has no production " +
                 Number(static_cast<std::size_t>(step.production)) + " (it has " +
                 Number(own.size()) + ")");
        } else {
            production = own[static_cast<std::size_t>(step.production)];
        }
        // Keys with a common beginning share nodes. If one key goes from the root to child 2 and
        // the next goes on from there to child 0, the second key adds just one node.
        std::int32_t known =
            i == 0 ? (tree.Empty() ? PathTree::None : tree.Root()) : tree.Child(node, slot);
        if (known == PathTree::None) {
            known = i == 0 ? tree.AddRoot(symbol, production, -1)
                           : tree.AddChild(node, slot, symbol, production);
        } else if (tree[known].symbol != symbol || tree[known].production != production) {
            fail("the node of '" + step.symbol + "' at step " + Number(i + 1) +
                 " is given another production than an earlier key gives it");
        }
        node = known;
    }
    return node;
}

void CameraPath::Load(const PathFile& file, const std::string& fileName) {
    for (const PathFile::Key& key : file.keys) {
        PathPose pose;
        pose.node = Resolve(key, fileName);
        // Must come before the key is appended, because the check compares against the last key in
        // the list.
        if (!WithinReach(pose.node)) {
            throw PathFile::ParseException(
                fileName, key.line,
                "the key lies too many levels above or below the key before to fly between them");
        }
        pose.position = key.position;
        const Matrix3d turned = MatrixOf(key.turn);
        pose.orientation = key.mirrored ? FlipFirstColumn(turned) : turned;
        keys.push_back({key.time, pose});
    }
    Respline();
}

std::vector<PathFile::Key> CameraPath::FileKeys() const {
    std::vector<PathFile::Key> fileKeys;
    for (const PathKey& key : keys) {
        PathFile::Key fileKey;
        fileKey.time = key.time;
        fileKey.position = key.pose.position;
        // A quaternion can't hold a reflection, so a negative determinant is stored as a flag and
        // the first column is flipped before conversion. Loading flips it back.
        fileKey.mirrored = Determinant(key.pose.orientation) < 0.0;
        fileKey.turn = RotationOf(fileKey.mirrored ? FlipFirstColumn(key.pose.orientation)
                                                   : key.pose.orientation);
        const std::vector<std::int32_t> line = tree.Line(key.pose.node);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const PathTree::Node& node = tree[line[i]];
            const auto& own = node.symbol->OwnProductions();
            const auto production = std::find(own.begin(), own.end(), node.production);
            PathFile::Step step;
            step.symbol = NameOf(node.symbol);
            step.production =
                production != own.end() ? static_cast<std::int32_t>(production - own.begin()) : -1;
            // A node stores the slot it occupies in its parent, so a step takes its child from the
            // next node in the line. Slots 2 and then 0 below the root give children 2, 0 and -1.
            step.child = i + 1 < line.size() ? tree[line[i + 1]].slot : -1;
            fileKey.steps.push_back(std::move(step));
        }
        fileKeys.push_back(std::move(fileKey));
    }
    return fileKeys;
}

bool CameraPath::WithinReach(std::int32_t node) const {
    // Only neighbouring keys are compared, so a whole path may span far more than the limit. The
    // first key is accepted at any size.
    return keys.empty() ||
           std::abs(tree.LogSizeRatio(node, keys.back().pose.node)) <= LargestLogSizeStep;
}

bool CameraPath::AddKey(std::int32_t node, const Camera& camera) {
    if (!WithinReach(node)) {
        return false;
    }
    PathPose pose;
    pose.node = node;
    pose.position = {camera.position.x, camera.position.y, camera.position.z};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // The camera's matrix has four entries per column and the pose's has three: column 1,
            // row 2 is read from index 6 and written to index 5.
            pose.orientation[static_cast<std::size_t>(3 * column + row)] =
                camera.orientation[4 * column + row];
        }
    }
    // Made orthonormal again, so that the key's quaternion stands for exactly this turn.
    const bool mirrored = Determinant(pose.orientation) < 0.0;
    const Matrix3d turned =
        MatrixOf(RotationOf(mirrored ? FlipFirstColumn(pose.orientation) : pose.orientation));
    pose.orientation = mirrored ? FlipFirstColumn(turned) : turned;
    // Continues from the last key's time, even a loaded one: a path ending at 7.5 gets its next
    // key at 10.5.
    keys.push_back({keys.empty() ? 0.0 : keys.back().time + KeySpacing, pose});
    Respline();
    return true;
}

bool CameraPath::RemoveLastKey() {
    if (keys.empty()) {
        return false;
    }
    // Only the key goes; the path tree keeps its nodes.
    keys.pop_back();
    Respline();
    return true;
}

PathPose CameraPath::PoseAt(double time) const {
    // Until the first load, added key or removal there is no spline, and a default pose is
    // returned.
    return spline ? spline->At(time) : PathPose{};
}

// Also runs with no keys left, after the last one is removed, so the spline's constructor has to
// accept an empty list.
void CameraPath::Respline() {
    spline.reset();
    spline.emplace(tree, keys);
}
