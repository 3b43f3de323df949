#pragma once

#include <cstdint>

// Turns a key code of the toolkit's key events into the engine's key identifiers
// (KeyboardInput::KeyCode). Letters arrive as upper-case codes.
namespace KeyTranslation {

constexpr std::int32_t noKey = -1;

// The engine's identifier for `wxKeyCode`, or noKey for a key outside the table.
std::int32_t Translate(int wxKeyCode);

}  // namespace KeyTranslation
