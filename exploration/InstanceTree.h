#pragma once

#include "exploration/InstanceNode.h"
#include "exploration/NodeBuffer.h"
#include "exploration/NodeEvaluation.h"
#include "exploration/RandomSequence.h"
#include "math/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PathTree;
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
    // The instances a frame visits before its growth looks at the context's stop flag.
    static constexpr std::size_t WholeVisits = 1 << 16;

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
    // The new world's symbol standing for a symbol of the old one, or null.
    using Counterpart = std::function<Symbol*(const Symbol*)>;

    // Drops the tree and grows it again in `world` along the camera node's line of descent
    // from the top, as far as the new world has that line: the counterpart of each symbol, its
    // production at the same place in its list, and the same child placed the same way. The
    // last node found becomes the camera node. Returns the change of frame from the old camera
    // node's coordinates to the new one's (the identity when the whole line is found), or
    // nothing, leaving the tree as it was, when the top's symbol has no counterpart. The
    // random sequence goes on.
    std::optional<Matrix4> Regrow(WorldDefinition* world, const Counterpart& counterpart);
    // Drops the tree and starts again in `world` from one instance of `start`.
    void Replant(WorldDefinition* world, Symbol* start);

    // Follows `known` (not owned; null to stop) from the next frame: an instance it knows keeps
    // the production it names, an ancestor invented above a known node is the one it knows,
    // and every camera node, with its ancestors, becomes known. The camera node starts an
    // empty `known` as its root. Replanting or regrowing stops the following.
    void Follow(PathTree* known);
    // Drops the tree and grows it again along `line`, nodes of the followed path tree from its
    // root down, the last of which becomes the camera node. The random sequence goes on.
    void PlantLine(const std::vector<std::int32_t>& line);
    // The world the tree grows in.
    const WorldDefinition& World() const { return *world; }
    // The symbol of the top of the tree: the instance the others descend from, at most
    // MaxAncestors above the camera node, as the next frame keeps it.
    Symbol* TopSymbol() const;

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

    // One node of the camera node's line of descent, top first: its symbol and production, the
    // index of the child continuing the line (-1 at the camera node), and the change of frame
    // from the camera node's coordinates to its own.
    struct LineStep {
        Symbol* symbol;
        const Production* production;
        std::ptrdiff_t productionIndex;
        std::ptrdiff_t childIndex;
        Matrix4 fromCameraNode;
    };

    std::vector<LineStep> LineOfDescent() const;
    void Reset(WorldDefinition* world);
    void Plant(Symbol* start);
    // The production at `index` among the symbol's own, or one at random if it has no such.
    Production* ProductionAt(Symbol* symbol, std::ptrdiff_t index);
    InstanceNode* InventParent(InstanceNode* node, const Vector4& p, InstanceNode*& cameraCopy,
                               int& childIndex);
    // The production of the child at `slot` of a node, as the followed path tree knows it, or
    // one at random; sets the child's path node.
    Production* ChildProduction(const InstanceNode& parent, std::size_t slot, Symbol* symbol,
                                std::int32_t& pathNode);
    // Makes the camera node and its unknown ancestors known to the followed path tree.
    void MakeKnown(InstanceNode* node);
    // Visits `node` and, as far as it grows, the subtree below it, at most `depth` levels deep.
    void Expand(InstanceNode* node, const Matrix4& modelView, ExpansionContext* context,
                float alpha, int scaleLevel, int depth);
    // Evaluates and draws one node; returns whether its children are wanted and their alpha.
    bool Visit(InstanceNode* node, const Matrix4& modelView, ExpansionContext* context, float alpha,
               int scaleLevel, float& childAlpha);
    bool Grows(const InstanceNode& node, bool wantChildren, int depth,
               const ExpansionContext& context) const;
    // Whether the frame's growth is to stop at the camera node's line of descent.
    bool Stopped(const ExpansionContext& context) const;
    void ExpandChildren(InstanceNode* node, const Matrix4& modelView, ExpansionContext* context,
                        float childAlpha, int scaleLevel, int depth);
    // Opens a group in the frame for the items of the node's children's subtrees, under the
    // box its symbol's reach gives, where it is known; GraphicsFrame::noGroup otherwise.
    static std::uint32_t OpenGroup(const InstanceNode& node, const Matrix4& modelView,
                                   const ExpansionContext& context, int scaleLevel);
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
    PathTree* known = nullptr;
};
