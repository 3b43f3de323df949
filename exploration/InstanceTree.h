#pragma once

#include "exploration/InstanceNode.h"
#include "exploration/NodeBuffer.h"
#include "exploration/NodeEvaluation.h"
#include "exploration/RandomSequence.h"
#include "math/Matrix.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Production;
class Symbol;
class WorldDefinition;

// Where a path node sits this frame: its scale level and its model-view matrix.
struct PathEntry {
    std::int32_t scaleLevel;
    Matrix4 modelView;
};

// The finite tree of symbol instances around the viewer, regrown every frame. Each frame the
// reachable part of last frame's tree is copied from one node buffer into the other; ancestors
// of the camera node are invented at random as the viewer moves out; the camera node, the
// instance the viewer is in, is the origin of all coordinates. Used by the frame thread only.
class InstanceTree {
public:
    // The walk up from the camera node takes at most this many steps.
    static constexpr int MaxAncestors = 18;
    static constexpr int MaxDepth = 48;

    // A null `start` starts from the first symbol of the world's symbol set. `seed` starts the
    // sequence of random choices that this tree alone draws from.
    InstanceTree(WorldDefinition* world, int generalCapacity, Symbol* start,
                 unsigned seed = RandomSequence::DefaultSeed);
    InstanceTree(const InstanceTree&) = delete;
    InstanceTree& operator=(const InstanceTree&) = delete;
    ~InstanceTree();

    // Regrows the tree for one frame seen through `view` (camera-node coordinates to eye
    // coordinates) and draws it through `context`.
    void Update(const Matrix4& view, ExpansionContext* context);
    // Makes `newCameraNode` (a node of this frame's tree, or null) the camera node and returns
    // the change of frame from the old camera node's coordinates to the new one's.
    Matrix4 Reroot(InstanceNode* newCameraNode);
    // One of the symbol's own productions at random, or null if it has none.
    Production* ChooseProduction(Symbol* symbol);

    InstanceNode* CameraNode() const { return cameraNode; }
    // Instances evaluated by the last Update.
    std::size_t VisitedCount() const { return visited; }
    const NodeBuffer& CurrentBuffer() const { return *buffers[current]; }

private:
    // An ancestor made up during this frame's walk, with its children; freed after the frame.
    struct InventedParent {
        std::unique_ptr<InstanceNode> node;
        std::unique_ptr<InstanceNode[]> children;
    };

    InstanceNode* InventParent(InstanceNode* node, const Vector4& p, InstanceNode*& cameraCopy,
                               int& childIndex);
    // Visits `node` and, as far as it grows, the subtree below it, at most `depth` levels deep.
    void Expand(InstanceNode* node, const Matrix4& modelView, ExpansionContext* context,
                float alpha, int scaleLevel, int depth);
    // Evaluates and draws one node; returns whether its children are wanted and their alpha.
    bool Visit(InstanceNode* node, const Matrix4& modelView, ExpansionContext* context, float alpha,
               int scaleLevel, float& childAlpha);
    static bool Grows(const InstanceNode& node, bool wantChildren, int depth);
    void ExpandChildren(InstanceNode* node, const Matrix4& modelView, ExpansionContext* context,
                        float childAlpha, int scaleLevel, int depth);
    const PathEntry* FindPathEntry(const InstanceNode* node) const;
    void SetPathEntry(const InstanceNode* node, const PathEntry& entry);

    RandomSequence random;
    InstanceNode* previousCameraNode = nullptr;
    // This frame's path nodes, keyed by their address before they are copied: at most the
    // camera node, its ancestors and their copies in invented parents. A short list searched
    // in order is cheaper than a map that allocates every frame.
    std::vector<std::pair<const InstanceNode*, PathEntry>> pathTable;
    InstanceNode* nextCameraNode = nullptr;
    WorldDefinition* world;
    std::unique_ptr<NodeBuffer> buffers[2];
    int current = 0;
    InstanceNode* cameraNode = nullptr;
    std::vector<InventedParent> inventedParents;
    std::size_t visited = 0;
};
