#pragma once

#include "exploration/PathFile.h"
#include "exploration/PathSpline.h"
#include "exploration/PathTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Camera;
class Symbol;
class WorldDefinition;

// A camera path being set or played: its keys, each anchored in the path tree rather than in
// space, and the smooth flight through them.
class CameraPath {
public:
    // A new key comes this long after the one before.
    static constexpr double KeySpacing = 3.0;
    // Two keys next to each other may differ in size by at most e to this power (some 860
    // halvings): beyond it the flight between them leaves the range of double.
    static constexpr double LargestLogSizeStep = 600.0;

    // `names` are the symbols' names in the order of world.Symbols(); both must outlive the
    // path.
    CameraPath(const WorldDefinition& world, std::vector<std::string> names);
    CameraPath(const CameraPath&) = delete;
    CameraPath& operator=(const CameraPath&) = delete;

    // Takes the keys of `file` into an empty path, finding each step of their nodes in the
    // world. Throws PathFile::ParseException naming `fileName` and the key's line where a name,
    // a production or a child is not the world's, a node is given two productions, or a key
    // lies too many levels from the one before.
    void Load(const PathFile& file, const std::string& fileName);
    // The keys as the file holds them, every node named from the path tree's present root.
    std::vector<PathFile::Key> FileKeys() const;

    PathTree& Tree() { return tree; }
    const PathTree& Tree() const { return tree; }
    const std::vector<PathKey>& Keys() const { return keys; }

    // A key at the camera in `node`, KeySpacing after the last one (at 0 for the first);
    // false, adding none, when it lies too many levels from the last one.
    bool AddKey(std::int32_t node, const Camera& camera);
    // False when there is none.
    bool RemoveLastKey();

    // The pose of the path's flight at `time`, clamped to its keys.
    PathPose PoseAt(double time) const;
    double StartTime() const { return keys.empty() ? 0.0 : keys.front().time; }
    double EndTime() const { return keys.empty() ? 0.0 : keys.back().time; }

private:
    Symbol* SymbolNamed(const std::string& name) const;
    const std::string& NameOf(const Symbol* symbol) const;
    std::int32_t Resolve(const PathFile::Key& key, const std::string& fileName);
    bool WithinReach(std::int32_t node) const;
    void Respline();

    const WorldDefinition& world;
    std::vector<std::string> names;
    PathTree tree;
    std::vector<PathKey> keys;
    std::optional<PathSpline> spline;
};
