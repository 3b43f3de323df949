#include "editor/core/EditorText.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorTextTest, TheTitleNamesTheWorldFileOrSaysUntitled) {
    EXPECT_EQ(EditorText::FrameTitle(std::nullopt), "Ostrevan - [untitled]");
    EXPECT_EQ(EditorText::FrameTitle(std::filesystem::path("/home/me/forest.tsy")),
              "Ostrevan - /home/me/forest.tsy");
    // A backslash is part of a file name here, not a separator to convert.
    EXPECT_EQ(EditorText::FrameTitle(std::filesystem::path("/w/a\\b.tsy")),
              "Ostrevan - /w/a\\b.tsy");
}

TEST(EditorTextTest, OnlyBytesThatAreNotValidUtf8AreReplaced) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"tree", "tree"},
        {"Baum\xC3\xBC", "Baum\xC3\xBC"},
        {"\xE2\x82\xAC and \xF0\x9F\x8C\xB2", "\xE2\x82\xAC and \xF0\x9F\x8C\xB2"},
        {"a\xFFz", "a" + replacement + "z"},
        // Truncated, overlong, surrogate and beyond U+10FFFF.
        {"x\xC3", "x" + replacement},
        {"\xC0\xAF", replacement + replacement},
        {"\xED\xA0\x80", replacement + replacement + replacement},
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorText::ShowableName(c.name), c.shown) << c.name;
    }
}

}  // namespace
