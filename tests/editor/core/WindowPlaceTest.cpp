/*
 * Checks the text form of a window's position, size and flag, both parsed from strings and stored
 * in a state folder.
 */
#include "editor/core/WindowPlace.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

TEST(WindowPlaceTest, ReadsWhatItWritesAndNothingDamaged) {
    // A place is four whole numbers and a flag of 0 or 1, with nothing but a newline after them. A
    // negative position is allowed; a width of 50 is refused, and so is 99999999999, which does
    // not fit a 32-bit int.
    const struct {
        std::string text;
        std::optional<WindowPlace> place;
    } cases[] = {
        {"10 20 800 600 0\n", WindowPlace{10, 20, 800, 600, false}},
        {"-5 0 1024 768 1", WindowPlace{-5, 0, 1024, 768, true}},
        {"", std::nullopt},
        {"10 20 800 600", std::nullopt},
        {"10 20 800 600 0 7", std::nullopt},
        {"10 20 50 600 0", std::nullopt},
        {"10 20 800 600 2", std::nullopt},
        {"10 x 800 600 0", std::nullopt},
        {"99999999999 20 800 600 0", std::nullopt},
    };
    for (const auto& [text, place] : cases) {
        EXPECT_EQ(WindowPlace::Parse(text), place) << '"' << text << '"';
    }

    ScratchFolder scratch("tessary-window-place");
    const auto state = scratch.Path() / "state";
    // The state folder is not there yet: reading gives nothing, and Write has to create it.
    EXPECT_EQ(WindowPlace::Read(state), std::nullopt);
    const WindowPlace place{30, 40, 700, 500, true};
    place.Write(state);
    EXPECT_EQ(WindowPlace::Read(state), place);
}

}  // namespace
