/*
 * Turns a transform into one line of text and back. Format writes labels and numbers in a fixed
 * order, and Parse walks the same order word by word, giving up at the first mismatch. A change to
 * a label, a count or the order must therefore be made in both.
 */
#include "world/detail/PlacementNote.h"

#include "foundation/FloatText.h"

#include <charconv>
#include <sstream>

namespace PlacementNote {

namespace {

constexpr const char* Keyword = "placement";

// The whole word must be a number: for "1.5x" from_chars stops at the "x", short of the end, and
// the word is refused.
bool ReadFloat(std::istream& in, float& value) {
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && stop == end;
}

// On failure some values may already be overwritten; Parse then drops its transform.
bool ReadLabelled(std::istream& in, const char* label, float* values, int count) {
    std::string word;
    if (!(in >> word) || word != label) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!ReadFloat(in, values[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Format(const Transform& transform) {
    std::string line = std::string("# ") + Keyword;
    const auto add = [&line](const char* label, const float* values, int count) {
        line += ' ';
        line += label;
        for (int i = 0; i < count; ++i) {
            line += ' ';
            line += FloatText(values[i]);
        }
    };
    add("rotation", transform.rotation.data(), 4);
    add("translation", transform.translation.data(), 3);
    add("scale", &transform.scale, 1);
    return line;
}

std::optional<Transform> Parse(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::string hash, keyword;
    // "#placement" without a blank reads as one word and gives no transform.
    if (!(in >> hash >> keyword) || hash != "#" || keyword != Keyword) {
        return std::nullopt;
    }
    Transform transform;
    if (!ReadLabelled(in, "rotation", transform.rotation.data(), 4) ||
        !ReadLabelled(in, "translation", transform.translation.data(), 3) ||
        !ReadLabelled(in, "scale", &transform.scale, 1)) {
        return std::nullopt;
    }
    return transform;
}

}  // namespace PlacementNote
