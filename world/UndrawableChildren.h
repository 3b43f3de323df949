#pragma once

#include <cstddef>
#include <vector>

class Production;
class WorldDefinition;

// A production child that can never draw anything, as the grammar alone shows: its symbol has
// no model, and no production of it, however deep the tree grows, places a symbol that has one.
// Whether a model loads, or how large a placement ever comes on screen, is not known when the
// world is read and is left out.
struct UndrawableChild {
    const Production* production;
    std::size_t child;
};

// In the order of the world's productions and their children. Linear in the grammar's size
// times its depth of symbols without models.
std::vector<UndrawableChild> FindUndrawableChildren(const WorldDefinition& world);
