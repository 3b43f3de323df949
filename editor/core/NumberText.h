#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as the editor's fields show and accept them, independent of the locale the toolkit
// sets: the threshold dialog and the production editor's position and scale fields share it.
namespace NumberText {

// The fields' number check: a non-empty text of the digits 0 to 9 with at most one period and
// at least one digit (1, 3., .5 and 03.5 pass; signs, exponents and blanks do not). Returns the
// value read as the nearest float, or nothing for a text that fails the check or is so large
// that it reads as infinity. A text too small for a float reads as 0.
std::optional<float> Parse(std::string_view text);

// Whether a text that Parse refuses failed the number check itself, or passed it but is too
// large for a float: the two get different messages.
bool IsDecimal(std::string_view text);

// The message for a decimal text too large to be a number the world can hold.
inline constexpr const char* tooLargeMessage =
    "That number is too large: it has more digits than the editor can hold.";

// General notation with at most six significant digits and no trailing zeros: 0.02, 1,
// 0.123457, 1e-05.
std::string Format(float value);

}  // namespace NumberText
