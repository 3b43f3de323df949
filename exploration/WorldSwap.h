#pragma once

#include "exploration/Flight.h"

#include <functional>
#include <memory>
#include <string>

class Symbol;
class WorldDefinition;

// A world to fly on in place of the one flown so far, and how to find the old world's
// symbols in it.
struct WorldSwap {
    // Keeps the world, and whatever holds it, alive for as long as it is flown.
    std::shared_ptr<WorldDefinition> world;
    Flight::Counterpart counterpart;
    // The name of a symbol of the world flown so far, for the notice that the flight starts
    // again.
    std::function<std::string(const Symbol*)> nameOf;
};
