#pragma once

#include "world/Transform.h"

#include <optional>
#include <string>
#include <string_view>

// The comment line that keeps a child's exact transform beside its box in a production file:
// "# placement rotation X Y Z W translation X Y Z scale S". A box read back from its corners
// comes out a few bits off the transform that drew it; the note lets an unchanged box give
// back the transform itself.
namespace PlacementNote {

std::string Format(const Transform& transform);

// The transform of a note line; none for any other line.
std::optional<Transform> Parse(std::string_view line);

}  // namespace PlacementNote
