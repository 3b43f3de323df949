/*
 * Turns a window's place into one line of five integers and back, and keeps that line in a file of
 * the state folder. Parse accepts a text whole or not at all, so Read never yields a partly filled
 * place.
 */
#include "editor/core/WindowPlace.h"

#include "foundation/SafeFileWriter.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace {

constexpr int fieldCount = 5;
// Beyond any screen: a damaged file must not place the window out of reach.
constexpr int largestCoordinate = 1 << 16;

}  // namespace

std::optional<WindowPlace> WindowPlace::Parse(const std::string& text) {
    std::vector<int> values;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // One value beyond the five is enough to show that the text is too long: "1 2 300 400 0 7"
    // stops at six and is refused below.
    while (at < end && values.size() < fieldCount + 1) {
        while (at < end && (*at == ' ' || *at == '\n')) {
            ++at;
        }
        // The line break that Format puts last ends up here instead of failing as a number.
        if (at == end) {
            break;
        }
        int value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || value < -largestCoordinate || value > largestCoordinate) {
            return std::nullopt;
        }
        values.push_back(value);
        at = next;
    }
    // The count is tested first, so the indexes after it exist. A side of 100 passes and 99 does
    // not.
    if (values.size() != fieldCount || values[2] < smallestSide || values[3] < smallestSide ||
        (values[4] != 0 && values[4] != 1)) {
        return std::nullopt;
    }
    return WindowPlace{values[0], values[1], values[2], values[3], values[4] == 1};
}

std::string WindowPlace::Format() const {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height) + " " + (maximized ? "1" : "0") + "\n";
}

std::optional<WindowPlace> WindowPlace::Read(const std::filesystem::path& stateFolder) {
    std::ifstream in(stateFolder / fileName);
    if (!in) {
        return std::nullopt;
    }
    return Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void WindowPlace::Write(const std::filesystem::path& stateFolder) const {
    // With an error code, a folder that cannot be created does not throw, and the write is still
    // tried.
    std::error_code error;
    std::filesystem::create_directories(stateFolder, error);
    try {
        SafeFileWriter::Write(stateFolder / fileName, Format());
    } catch (const SafeFileWriter::WriteException&) {
        // Only where the window opens next time is lost.
    }
}
