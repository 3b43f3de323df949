/*
 * Grows a tree of symbol instances around the camera node, anew for each frame. Update first walks
 * from the camera node up to a top, inventing parents where the tree ends and noting each path
 * node's view matrix, then expands downwards from the top, copying last frame's records or
 * choosing new productions. Two buffers take turns, so the old records can be read while the new
 * ones are written, and a node pointer is good only until its buffer is reused. Between updates
 * the camera node can be moved, or its line planted again in the same or another world. A followed
 * path tree overrides the random choices.
 */
#include "exploration/InstanceTree.h"

#include "exploration/PathTree.h"
#include "exploration/SymbolReach.h"
#include "foundation/Exceptions.h"
#include "math/EyeBox.h"
#include "rendering/GraphicsFrame.h"
#include "world/Production.h"
#include "world/Symbol.h"
#include "world/WorldDefinition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Above this accumulated scale the path's matrices are renormalised and the scale level rises,
// so that single-precision matrices stay usable however far the viewer moves out.
constexpr double RenormaliseAbove = 300.0;
constexpr float TopAlpha = 1.0f;

// Sizes the path pools, which must hold whole child arrays; 0 for a world without productions.
std::size_t LargestChildCount(const WorldDefinition& world) {
    std::size_t largest = 0;
    for (const Production* production : world.Productions()) {
        largest = std::max(largest, production->Children().size());
    }
    return largest;
}

// The production child record that placed `node` in its parent, or null if the node has no
// parent or the parent's production no longer has a child at that index.
const ProductionChild* ChildRecord(const InstanceNode* node) {
    const InstanceNode* parent = node->parent;
    if (parent == nullptr || parent->production == nullptr || parent->children == nullptr) {
        return nullptr;
    }
    // The index comes from the address alone, so the node must lie in its parent's children array;
    // InventParent copies a node into such an array for this reason.
    const std::ptrdiff_t index = node - parent->children;
    const auto& records = parent->production->Children();
    if (index < 0 || index >= parent->childCount ||
        static_cast<std::size_t>(index) >= records.size()) {
        return nullptr;
    }
    return &records[static_cast<std::size_t>(index)];
}

// The children pointer and the count are left stale and mean nothing until the node is expanded
// again. Clearing onPath matters as much: next frame a leftover mark would pass for a node of the
// new walk.
void Collapse(InstanceNode* node) {
    node->expanded = false;
    node->onPath = false;
}

// After a bitwise copy the children still point at the old record. A collapsed node is left alone
// because its children pointer may lead into a reused buffer.
void AdoptChildren(InstanceNode* node) {
    if (!node->expanded) {
        return;
    }
    for (std::int32_t c = 0; c < node->childCount; ++c) {
        node->children[c].parent = node;
    }
}

// For roots of modulus 0.5 and 0.8 this gives 0.5, the strongest shrinking, by which Update
// divides its scale. Without roots the result is infinity.
double SmallestRootModulus(const ProductionChild& record) {
    double smallest = std::numeric_limits<double>::infinity();
    for (const std::complex<double>& root : record.characteristicRoots) {
        smallest = std::min(smallest, std::abs(root));
    }
    return smallest;
}

// The centre is (0.5, 0.5, 0.5) and w is ignored. The square is enough, as distances are only
// compared.
float SquaredDistanceToCentre(const Vector4& v) {
    const float dx = v.x - 0.5f, dy = v.y - 0.5f, dz = v.z - 0.5f;
    return dx * dx + dy * dy + dz * dz;
}

// The occurrence of `symbol` among P's children that puts `p` nearest the parent's centre; the
// lowest index among equals; -1 if the symbol does not occur.
int NearestOccurrence(const Production& production, const Symbol* symbol, const Vector4& p) {
    int best = -1;
    float bestDistance = 0.0f;
    const auto& records = production.Children();
    for (std::size_t c = 0; c < records.size(); ++c) {
        if (records[c].symbol != symbol) {
            continue;
        }
        // The record's matrix takes p from the child's coordinates to the parent's. A child halved
        // towards the origin moves (0.5, 0.5, 0.5) to (0.25, 0.25, 0.25), at squared distance
        // 0.1875.
        const float distance = SquaredDistanceToCentre(records[c].matrix * p);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(c);
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

InstanceTree::InstanceTree(WorldDefinition* world, int generalCapacity, Symbol* start,
                           unsigned seed)
    : random(seed), world(world) {
    if (generalCapacity < 1) {
        throw GeneralException("The instance tree needs room for at least one node.");
    }
    if (start == nullptr) {
        if (world->SymbolSet().empty()) {
            throw GeneralException("WorldDefinition must have at least 1 symbol in it.");
        }
        // The first symbol the world was given, not the first by address: the start must not
        // depend on where the allocator put the symbols, or no two runs would begin alike.
        start = world->Symbols().front();
    }
    const std::size_t maxChildren = LargestChildCount(*world);
    // The walk enters at most MaxAncestors + 1 nodes, and each may get a second entry when
    // InventParent copies it, so the table does not grow its storage during a frame.
    pathTable.reserve(2 * (MaxAncestors + 1));
    for (auto& buffer : buffers) {
        buffer =
            std::make_unique<NodeBuffer>(static_cast<std::size_t>(generalCapacity), maxChildren);
    }
    Plant(start);
}

InstanceTree::~InstanceTree() = default;

// The followed tree is dropped because its nodes hold symbols and productions of the world being
// left. Reset comes before Plant, which allocates from the emptied path pool.
void InstanceTree::Replant(WorldDefinition* newWorld, Symbol* start) {
    known = nullptr;
    Reset(newWorld);
    Plant(start);
}

// Empties both buffers, and replaces one only if its path pool is too small for the new world's
// largest production. The camera node is left dangling: each caller must set it before the tree is
// used again.
void InstanceTree::Reset(WorldDefinition* newWorld) {
    world = newWorld;
    const std::size_t maxChildren = LargestChildCount(*world);
    for (auto& buffer : buffers) {
        if (buffer->path.Capacity() < NodeBuffer::PathCapacity(maxChildren)) {
            buffer = std::make_unique<NodeBuffer>(buffer->general.Capacity(), maxChildren);
        } else {
            buffer->Reset();
        }
    }
    inventedParents.clear();
    pathTable.clear();
    previousCameraNode = nullptr;
    nextCameraNode = nullptr;
}

// The camera node is the whole tree at first; the next Update invents what lies above it and grows
// what lies below.
void InstanceTree::Plant(Symbol* start) {
    cameraNode = buffers[current]->path.Allocate();
    cameraNode->symbol = start;
    cameraNode->production = ChooseProduction(start);
}

Symbol* InstanceTree::TopSymbol() const {
    return LineOfDescent().front().symbol;
}

// Collects the nodes from the camera node upwards, then reverses them, so the line runs from the
// top to the camera node. Each step's matrix maps the camera node's coordinates to that step's
// node, and its child index names the next step down, -1 for the camera node itself.
std::vector<InstanceTree::LineStep> InstanceTree::LineOfDescent() const {
    std::vector<LineStep> line;
    Matrix4 fromCameraNode = Matrix4::Identity();
    const InstanceNode* lower = nullptr;
    // After a move down the tree reaches further up than the next frame keeps, and the path
    // pool holds no more.
    for (const InstanceNode* node = cameraNode; node != nullptr && line.size() <= MaxAncestors;
         lower = node, node = node->parent) {
        const ProductionChild* record = lower != nullptr ? ChildRecord(lower) : nullptr;
        if (record != nullptr) {
            fromCameraNode = Multiply(record->matrix, fromCameraNode);
        }
        const auto& own = node->symbol->OwnProductions();
        // A production not found yields the list's size as its index, which ProductionAt treats as
        // out of range and answers with a new choice.
        const auto production = std::find(own.begin(), own.end(), node->production);
        line.push_back({node->symbol, node->production, production - own.begin(),
                        lower != nullptr ? lower - node->children : -1, fromCameraNode});
    }
    std::reverse(line.begin(), line.end());
    return line;
}

// Retraces the old line in the new world for as long as symbols and matrices agree, and makes the
// deepest node reached the camera node. The result maps the old camera node's coordinates to the
// new one's: for a line of five steps that fails below step 2, it is step 2's matrix; when all
// five agree, the identity. Without a counterpart for the top, nothing is changed.
std::optional<Matrix4> InstanceTree::Regrow(WorldDefinition* newWorld,
                                            const Counterpart& counterpart) {
    Symbol* top = counterpart(TopSymbol());
    if (top == nullptr) {
        return std::nullopt;
    }
    // Read before the pools are reused.
    const std::vector<LineStep> line = LineOfDescent();
    known = nullptr;

    Reset(newWorld);
    InstanceNode* node = buffers[current]->path.Allocate();
    *node = InstanceNode{top,     ProductionAt(top, line[0].productionIndex),
                         nullptr, nullptr,
                         0,       false,
                         false,   PathTree::None};
    std::size_t k = 0;
    for (; k + 1 < line.size(); ++k) {
        const auto index = static_cast<std::size_t>(line[k].childIndex);
        if (node->production == nullptr || index >= node->production->Children().size()) {
            break;
        }
        const auto& records = node->production->Children();
        // This reads a production of the old world, which must therefore still exist during the
        // call.
        const ProductionChild& oldRecord = line[k].production->Children()[index];
        if (records[index].symbol != counterpart(line[k + 1].symbol) ||
            records[index].matrix != oldRecord.matrix) {
            break;
        }
        InstanceNode* children = buffers[current]->path.AllocateArray(records.size());
        // A full path pool ends the descent like a mismatch does: the camera node is then the last
        // node built.
        if (children == nullptr) {
            break;
        }
        for (std::size_t c = 0; c < records.size(); ++c) {
            Symbol* symbol = records[c].symbol;
            // Only the child on the line takes over its old production, by position in the
            // symbol's list; its siblings are chosen afresh.
            Production* chosen = c == index ? ProductionAt(symbol, line[k + 1].productionIndex)
                                            : ChooseProduction(symbol);
            children[c] =
                InstanceNode{symbol, chosen, node, nullptr, 0, false, false, PathTree::None};
        }
        node->children = children;
        node->childCount = static_cast<std::int32_t>(records.size());
        node->expanded = true;
        node = &children[index];
    }
    cameraNode = node;
    // The new camera node stands where the old one's ancestor at its place stood.
    return line[k].fromCameraNode;
}

// An empty tree starts with the camera node as its root; -1 says that no child slot lies below it.
// A tree that already has nodes is not linked to the camera node here: PlantLine does that.
void InstanceTree::Follow(PathTree* tree) {
    known = tree;
    if (known != nullptr && known->Empty()) {
        cameraNode->pathNode = known->AddRoot(cameraNode->symbol, cameraNode->production, -1);
    }
}

// Needs a followed tree and a line that is not empty, running from the top to the camera node.
// Siblings off the line are created too, since child arrays are always complete, and keep their
// known productions through ChildProduction.
void InstanceTree::PlantLine(const std::vector<std::int32_t>& line) {
    Reset(world);
    // The tree holds no more of the line above the camera node than its path pool has room
    // for; the followed tree gives the rest back as ancestors are invented.
    const std::size_t first =
        line.size() > NodeBuffer::PathNodes ? line.size() - NodeBuffer::PathNodes : 0;
    const PathTree::Node& top = (*known)[line[first]];
    InstanceNode* node = buffers[current]->path.Allocate();
    *node =
        InstanceNode{top.symbol, top.production, nullptr, nullptr, 0, false, false, line[first]};
    for (std::size_t k = first + 1; k < line.size(); ++k) {
        const auto& records = node->production->Children();
        // Within the path pool's capacity: at most PathNodes levels of the largest production.
        InstanceNode* children = buffers[current]->path.AllocateArray(records.size());
        for (std::size_t c = 0; c < records.size(); ++c) {
            Symbol* symbol = records[c].symbol;
            std::int32_t pathNode = PathTree::None;
            Production* production = ChildProduction(*node, c, symbol, pathNode);
            children[c] =
                InstanceNode{symbol, production, node, nullptr, 0, false, false, pathNode};
        }
        node->children = children;
        node->childCount = static_cast<std::int32_t>(records.size());
        node->expanded = true;
        node = &children[static_cast<std::size_t>((*known)[line[k]].slot)];
    }
    cameraNode = node;
}

// The followed tree decides first, and a random number is drawn only for a child it does not know.
// The pathNode result is set on every route, to None for an unknown child.
Production* InstanceTree::ChildProduction(const InstanceNode& parent, std::size_t slot,
                                          Symbol* symbol, std::int32_t& pathNode) {
    pathNode = PathTree::None;
    if (known != nullptr && parent.pathNode != PathTree::None) {
        pathNode = known->Child(parent.pathNode, static_cast<std::int32_t>(slot));
        if (pathNode != PathTree::None) {
            return (*known)[pathNode].production;
        }
    }
    return ChooseProduction(symbol);
}

// Collects nodes upwards until one is known, then enters them from the top down, because AddChild
// needs the parent's path node. A child the tree already has in that slot is reused rather than
// added twice.
void InstanceTree::MakeKnown(InstanceNode* node) {
    std::vector<InstanceNode*> unknown;
    for (; node != nullptr && node->pathNode == PathTree::None; node = node->parent) {
        unknown.push_back(node);
    }
    // The top is always known while a path tree is followed.
    if (node == nullptr) {
        return;
    }
    for (auto n = unknown.rbegin(); n != unknown.rend(); ++n) {
        InstanceNode* child = *n;
        const InstanceNode* parent = child->parent;
        const auto slot = static_cast<std::int32_t>(child - parent->children);
        const std::int32_t existing = known->Child(parent->pathNode, slot);
        child->pathNode =
            existing != PathTree::None
                ? existing
                : known->AddChild(parent->pathNode, slot, child->symbol, child->production);
    }
}

Production* InstanceTree::ProductionAt(Symbol* symbol, std::ptrdiff_t index) {
    const auto& productions = symbol->OwnProductions();
    if (index >= 0 && static_cast<std::size_t>(index) < productions.size()) {
        return productions[static_cast<std::size_t>(index)];
    }
    return ChooseProduction(symbol);
}

// Each choice among productions uses up one random number, so adding, dropping or reordering calls
// changes what the same seed builds, and with it the replay of recorded flights. A symbol without
// productions draws none.
Production* InstanceTree::ChooseProduction(Symbol* symbol) {
    const auto& productions = symbol->OwnProductions();
    if (productions.empty()) {
        return nullptr;
    }
    return productions[static_cast<std::size_t>(random.Next()) % productions.size()];
}

// Builds a parent above a node that has none, with a full child array in which slot j takes a copy
// of the node. From then on the copy stands for the node, and cameraCopy follows if the node was
// the camera's. Null means no production places the symbol, so the node stays the top.
InstanceNode* InstanceTree::InventParent(InstanceNode* node, const Vector4& p,
                                         InstanceNode*& cameraCopy, int& childIndex) {
    Production* production = nullptr;
    int j = -1;
    std::int32_t parentPath = PathTree::None;
    if (known != nullptr && node->pathNode != PathTree::None &&
        (*known)[node->pathNode].parent != PathTree::None) {
        // Back out to an ancestor the path has been in: the same one again.
        parentPath = (*known)[node->pathNode].parent;
        production = (*known)[parentPath].production;
        j = (*known)[node->pathNode].slot;
    } else {
        const auto& referencing = node->symbol->ReferencingProductions();
        if (referencing.empty()) {
            return nullptr;
        }
        production = referencing[static_cast<std::size_t>(random.Next()) % referencing.size()];
        j = NearestOccurrence(*production, node->symbol, p);
        if (j < 0) {
            return nullptr;
        }
        // The new parent becomes the followed tree's root above the old one, which sits in slot j,
        // so a later way back out finds the same parent.
        if (known != nullptr && node->pathNode != PathTree::None) {
            parentPath = known->AddRoot(production->Lhs(), production, j);
        }
    }
    const auto& records = production->Children();
    const std::size_t n = records.size();
    // make_unique zeroes the records, and the siblings below depend on it: their children pointer,
    // count and flags are never set.
    InventedParent invented{std::make_unique<InstanceNode>(), std::make_unique<InstanceNode[]>(n)};
    InstanceNode* parent = invented.node.get();
    InstanceNode* children = invented.children.get();
    *parent = InstanceNode{
        production->Lhs(), production, nullptr, children, static_cast<std::int32_t>(n), true, false,
        parentPath};
    for (std::size_t c = 0; c < n; ++c) {
        InstanceNode& child = children[c];
        if (static_cast<int>(c) == j) {
            child = *node;
            AdoptChildren(&child);
            child.parent = parent;
            if (node == cameraCopy) {
                cameraCopy = &child;
            }
            // Taken by value, since SetPathEntry may append to the table. ExpandChildren looks
            // entries up by address, so the copy needs its own.
            const PathEntry entry = *FindPathEntry(node);
            SetPathEntry(&child, entry);
        } else {
            child.symbol = records[c].symbol;
            child.production = ChildProduction(*parent, c, child.symbol, child.pathNode);
            child.parent = parent;
        }
    }
    // Moving the owners leaves the heap records where they are, so the pointers handed out stay
    // good until Update clears the list.
    inventedParents.push_back(std::move(invented));
    childIndex = j;
    return parent;
}

// Takes the camera node's view matrix and leaves cameraNode pointing into the new buffer. The
// buffer switched to held the frame before last; last frame's records stay untouched in the other
// one as the source of the copies.
void InstanceTree::Update(const Matrix4& view, ExpansionContext* context) {
    current = (current + 1) % 2;
    buffers[current]->Reset();

    Matrix4 modelView = view;
    Vector4 p{view[12], view[13], view[14], view[15]};
    pathTable.clear();
    visited = 0;
    double scale = 1.0;
    int level = 0;
    // How far this level's matrices are shrunk in all, undone by the frame's readers.
    double levelScale = 1.0;
    InstanceNode* node = cameraNode;
    // InventParent may move the camera's record into a new child array; this tracks where it lies,
    // for ExpandChildren to recognise.
    InstanceNode* cameraAddress = cameraNode;
    node->onPath = true;
    SetPathEntry(node, {0, modelView});

    for (int step = 0; step < MaxAncestors; ++step) {
        const ProductionChild* record = nullptr;
        InstanceNode* next = nullptr;
        if (node->parent != nullptr) {
            record = ChildRecord(node);
            next = node->parent;
        } else {
            int j = 0;
            next = InventParent(node, p, cameraAddress, j);
            if (next != nullptr) {
                record = &next->production->Children()[static_cast<std::size_t>(j)];
            }
        }
        // The walk ends early when no parent can be invented or the parent's production no longer
        // has this child; the present node then becomes the top.
        if (record == nullptr) {
            break;
        }
        node = next;
        p = record->matrix * p;
        // The inverse maps the parent's coordinates to the child's, so the product is the parent's
        // own view matrix.
        modelView = Multiply(modelView, record->inverse);
        scale = scale / SmallestRootModulus(*record);
        // With children of half size the scale doubles at each step: 256 after eight, 512 after
        // nine. Then the matrix is multiplied by 1/512, the level becomes 1 and levelScale 512;
        // nine more steps make it 2 and 262144.
        if (scale > RenormaliseAbove) {
            const float factor = static_cast<float>(1.0 / scale);
            for (int i = 0; i < 16; ++i) {
                modelView[i] *= factor;
            }
            // Restoring the corner to 1 turns the scaling of all sixteen elements into a uniform
            // shrinking about the eye, which leaves directions from the eye unchanged.
            modelView[15] = 1.0f;
            ++level;
            scale = 1.0;
            levelScale /= factor;
            if (context->parameters->frame != nullptr) {
                context->parameters->frame->SetLevelScale(level, levelScale);
            }
        }
        node->onPath = true;
        SetPathEntry(node, {level, modelView});
    }

    InstanceNode* top = node;
    // A walk stopped by MaxAncestors can leave a parent above; cutting it off drops whatever lies
    // higher.
    top->parent = nullptr;
    // This cannot fail: the pool has just been reset and its capacity is at least one.
    InstanceNode* topCopy = buffers[current]->general.Allocate();
    *topCopy = *top;
    AdoptChildren(topCopy);
    previousCameraNode = cameraAddress;
    // Normally ExpandChildren sets this on copying the camera's record. The top is copied here
    // instead, so a camera node without ancestors must be noted now.
    nextCameraNode = top == cameraAddress ? topCopy : nullptr;

    // The entry is keyed by the old record, not by topCopy.
    const PathEntry entry = *FindPathEntry(top);
    Expand(topCopy, entry.modelView, context, TopAlpha, entry.scaleLevel, MaxDepth);

    cameraNode = nextCameraNode;
    // Only now, because Expand reads the invented records as last frame's children.
    inventedParents.clear();
    // Happens when expansion did not reach the camera node, for instance because the path pool had
    // no room for a child array.
    if (cameraNode == nullptr) {
        throw GeneralException("The camera node was lost while the instance tree was regrown.");
    }
}

// The pointer is good until an entry is added or the table is cleared; neither happens during
// expansion, where ExpandChildren passes such matrices on by reference.
const PathEntry* InstanceTree::FindPathEntry(const InstanceNode* node) const {
    for (const auto& [key, entry] : pathTable) {
        if (key == node) {
            return &entry;
        }
    }
    return nullptr;
}

void InstanceTree::SetPathEntry(const InstanceNode* node, const PathEntry& entry) {
    for (auto& [key, existing] : pathTable) {
        if (key == node) {
            existing = entry;
            return;
        }
    }
    pathTable.emplace_back(node, entry);
}

inline bool InstanceTree::Visit(InstanceNode* node, const Matrix4& modelView,
                                ExpansionContext* context, float alpha, int scaleLevel,
                                float& childAlpha) {
    ++visited;
    const BoundingSphere sphere = ComputeBoundingSphere(modelView);
    childAlpha = 1.0f;
    const bool wantChildren = EvaluateNode(*context->parameters, *node, modelView, sphere.eyeInside,
                                           alpha, childAlpha, scaleLevel);
    // The offer stands first so that every visited node is offered, even one that already wants
    // children; swapped, the short circuit would skip it. An accepted offer makes the node grow
    // too.
    return OfferCameraNode(*context->candidate, node, sphere, scaleLevel) || wantChildren;
}

// Either way out clears onPath, which next frame's walk counts on.
inline void InstanceTree::Expand(InstanceNode* node, const Matrix4& modelView,
                                 ExpansionContext* context, float alpha, int scaleLevel,
                                 int depth) {
    float childAlpha = 1.0f;
    const bool wantChildren = Visit(node, modelView, context, alpha, scaleLevel, childAlpha);
    if (Grows(*node, wantChildren, depth, *context)) {
        ExpandChildren(node, modelView, context, childAlpha, scaleLevel, depth);
    } else {
        Collapse(node);
    }
}

// Depth and a missing production stop even path nodes.
bool InstanceTree::Grows(const InstanceNode& node, bool wantChildren, int depth,
                         const ExpansionContext& context) const {
    // Path nodes stay expanded even when too small to need it, or when the frame is stopped,
    // so the camera node is reached.
    return depth != 0 && node.production != nullptr &&
           (node.onPath || (wantChildren && !Stopped(context)));
}

// A frame of few instances is built in a few milliseconds and always grown whole, so a flight
// ended while it is built hands over every frame as a replay of its steps builds it.
bool InstanceTree::Stopped(const ExpansionContext& context) const {
    // Relaxed order is enough, as no other data hangs on the flag: seeing it late only means that
    // a few more nodes grow.
    return visited > WholeVisits && context.stop != nullptr &&
           context.stop->load(std::memory_order_relaxed);
}

// Expand is inline, so each child is visited here rather than in a call of its own and only
// children that grow are recursed into: most instances of a frame are leaves, and a call per
// leaf was a fifth of the work spent on each.
void InstanceTree::ExpandChildren(InstanceNode* node, const Matrix4& modelView,
                                  ExpansionContext* context, float childAlpha, int scaleLevel,
                                  int depth) {
    const auto& records = node->production->Children();
    const std::size_t childCount = records.size();
    // An expanded node whose production changed under it is regrown from scratch.
    const bool wasExpanded =
        node->expanded && static_cast<std::size_t>(node->childCount) == childCount;

    // Must follow the wasExpanded test, which needs last frame's count.
    node->childCount = static_cast<std::int32_t>(childCount);

    // Path nodes have a pool of their own, so a general pool exhausted by distant instances cannot
    // cost the tree its camera node.
    NodePool& pool = node->onPath ? buffers[current]->path : buffers[current]->general;
    InstanceNode* children = pool.AllocateArray(childCount);
    // Without room the node is a leaf for this frame. Returning before OpenGroup leaves no group
    // open.
    if (children == nullptr) {
        Collapse(node);
        return;
    }
    InstanceNode* oldChildren = node->children;
    const std::uint32_t group = OpenGroup(*node, modelView, *context, scaleLevel);
    for (std::size_t c = 0; c < childCount; ++c) {
        InstanceNode* child = &children[c];
        const PathEntry* entry = nullptr;
        // Copying the old record keeps the production chosen for it and the way to its own old
        // children, so the scene stays the same from frame to frame.
        if (wasExpanded) {
            InstanceNode* old = &oldChildren[c];
            *child = *old;
            if (old == previousCameraNode) {
                nextCameraNode = child;
            }
            // Only nodes marked on this frame's walk have entries; every other record had its
            // mark cleared when it was expanded or collapsed last frame.
            entry = old->onPath ? FindPathEntry(old) : nullptr;
        } else {
            Symbol* symbol = records[c].symbol;
            std::int32_t pathNode = PathTree::None;
            Production* production = ChildProduction(*node, c, symbol, pathNode);
            *child = InstanceNode{symbol, production, nullptr, nullptr, 0, false, false, pathNode};
        }
        child->parent = node;
        Matrix4 product;
        const Matrix4* childModelView = &product;
        int childLevel = scaleLevel;
        // A path node takes the matrix found on the way up, not one multiplied back down, so the
        // camera node gets exactly the view passed to Update. Other children inherit their
        // parent's level.
        if (entry != nullptr) {
            childModelView = &entry->modelView;
            childLevel = entry->scaleLevel;
        } else {
            product = Multiply(modelView, records[c].matrix);
        }
        Expand(child, *childModelView, context, childAlpha, childLevel, depth - 1);
    }
    // Closed after the loop, so that what the whole subtree adds falls within the group.
    if (group != GraphicsFrame::noGroup) {
        context->parameters->frame->CloseGroup(group);
    }
    node->children = children;
    node->expanded = true;
    // Cleared last, because the choice of pool and OpenGroup both read it above.
    node->onPath = false;
}

std::uint32_t InstanceTree::OpenGroup(const InstanceNode& node, const Matrix4& modelView,
                                      const ExpansionContext& context, int scaleLevel) {
    GraphicsFrame* frame = context.parameters->frame;
    // The subtree of a node on the path holds path nodes, placed and levelled on their own.
    const AxisBox* reach = context.reach != nullptr && frame != nullptr && !node.onPath
                               ? context.reach->Of(node.symbol)
                               : nullptr;
    if (reach == nullptr) {
        return GraphicsFrame::noGroup;
    }
    const Float4 low{reach->low[0], reach->low[1], reach->low[2], 0.0f};
    const Float4 high{reach->high[0], reach->high[1], reach->high[2], 0.0f};
    // Corners become centre and half extent: low -1 and high 3 give centre 1 and half 2.
    const EyeBox box = ToEye(modelView, Splat(0.5f) * (low + high), Splat(0.5f) * (high - low));
    return frame->OpenGroup(scaleLevel, {box.centre[0], box.centre[1], box.centre[2]},
                            {box.half[0], box.half[1], box.half[2]});
}

// Makes another node of the current tree the camera node and returns the matrix from the old one's
// coordinates to the new one's. For a move between siblings that is the new node's inverse times
// the old node's matrix. Null or the same node changes nothing.
Matrix4 InstanceTree::Reroot(InstanceNode* newCameraNode) {
    if (newCameraNode == nullptr || newCameraNode == cameraNode) {
        return Matrix4::Identity();
    }
    auto inverseOf = [](const InstanceNode* node) {
        const ProductionChild* record = ChildRecord(node);
        return record != nullptr ? record->inverse : Matrix4::Identity();
    };
    // X maps the common ancestor's coordinates to the old camera node's, Y to the new one's.
    Matrix4 x = Matrix4::Identity();
    Matrix4 y = Matrix4::Identity();
    // Tries each ancestor of the old camera node in turn, climbing from the new node until the two
    // meet. An attempt that reaches the top without meeting is thrown away, so y starts again from
    // the identity.
    for (InstanceNode* a = cameraNode;; a = a->parent) {
        y = Matrix4::Identity();
        InstanceNode* b = newCameraNode;
        while (b != a && b->parent != nullptr) {
            y = Multiply(y, inverseOf(b));
            b = b->parent;
        }
        if (b == a || a->parent == nullptr) {
            break;
        }
        x = Multiply(x, inverseOf(a));
    }
    cameraNode = newCameraNode;
    // Entering the new camera node and its unknown ancestors lets a later way out retrace the same
    // instances.
    if (known != nullptr) {
        MakeKnown(cameraNode);
    }
    return Multiply(y, Inverse(x));
}
