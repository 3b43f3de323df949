#pragma once

#include <cstdint>

#include "rendering/DrawItem.h"

// True when `a` is drawn before `b`; the first rule that separates them decides:
// 1. higher scale level; 2. opaque before transparent; 3. smaller kind (meshes before lines);
// 4. smaller material key; 5. depth, the eye-space z of the item's origin (element 14 of
// its matrix; the camera looks along -z): transparent items farther first, opaque items nearer
// first; 6. for items that are not meshes, added earlier; 7. smaller mesh key; 8. triangles
// before lines; 9. added earlier. Both items belong to frames. Keys, not addresses, group
// materials and meshes: addresses differ from run to run with the threads that loaded the
// models, and with them the blending of transparent items. Nor do item addresses tell which
// was added first: a frame's items sit in chunks that may lie anywhere in memory.
bool DrawOrder(const DrawItem& a, const DrawItem& b);

// DrawOrder's rules as one 256-bit key compared word by word, so that a frame orders all its
// items with one sort of plain keys: the fields of the rules, in rule order, are laid end to
// end (scale level, opacity, kind, material key, depth, mesh key, triangles or lines, item
// index); the index sits in the low half of the last word. Within one frame, keys compare as
// DrawOrder does.
struct DrawOrderKey {
    std::uint64_t words[4];

    bool operator<(const DrawOrderKey& other) const {
        for (int i = 0; i < 3; ++i) {
            if (words[i] != other.words[i]) {
                return words[i] < other.words[i];
            }
        }
        return words[3] < other.words[3];
    }
    // The index the key was made with.
    std::uint32_t Index() const { return static_cast<std::uint32_t>(words[3]); }
};

// The key of `item`, whose matrix has `depth` as its element 14, added to its frame as item
// `index`.
DrawOrderKey MakeDrawOrderKey(const DrawItem& item, float depth, std::uint32_t index);
