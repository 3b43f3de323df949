/*
 * Pins the exact wording of the texts that EditorText composes for titles, questions, refusals and
 * the missing display, and the way it makes a file name fit to show as UTF-8. The functions are
 * called without any object or window, so each check is a plain comparison of strings. A world
 * that has no file yet is passed as nullopt and gets a placeholder name.
 */
#include "editor/core/EditorText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EditorTextTest, TheTitleNamesTheWorldFileOrSaysUntitled) {
    EXPECT_EQ(EditorText::FrameTitle(std::nullopt), "Ostrevan - [untitled]");
    EXPECT_EQ(EditorText::FrameTitle(std::filesystem::path("/home/me/forest.tsy")),
              "Ostrevan - /home/me/forest.tsy");
    // A backslash is part of a file name here, not a separator to convert.
    EXPECT_EQ(EditorText::FrameTitle(std::filesystem::path("/w/a\\b.tsy")),
              "Ostrevan - /w/a\\b.tsy");
}

TEST(EditorTextTest, UnsavedChangesShowInTheTitleAndTheQuestionsNameTheFile) {
    const std::filesystem::path forest("/home/me/forest.tsy");
    // The star for unsaved changes stands directly before the path, with no space between, and the
    // untitled placeholder gets it in the same way.
    EXPECT_EQ(EditorText::FrameTitle(forest, true), "Ostrevan - */home/me/forest.tsy");
    EXPECT_EQ(EditorText::FrameTitle(std::nullopt, true), "Ostrevan - *[untitled]");
    // The title shows the whole path, but the questions quote only its last part. Without a file
    // they say untitled, here without the brackets that the title uses.
    EXPECT_EQ(EditorText::SaveChangesQuestion(forest),
              "Save changes to \u201cforest.tsy\u201d before closing?");
    EXPECT_EQ(EditorText::SaveChangesQuestion(std::nullopt),
              "Save changes to \u201cuntitled\u201d before closing?");
    EXPECT_EQ(EditorText::RestoreQuestion(forest, "2026-12-15 23:40:00"),
              "Restore unsaved changes to \u201cforest.tsy\u201d from 2026-12-15 23:40:00?");
    EXPECT_EQ(EditorText::StepLabel("Undo", "Set Threshold"), "Undo Set Threshold");
    // A step without a name gives the bare verb, with no trailing space.
    EXPECT_EQ(EditorText::StepLabel("Redo", ""), "Redo");
}

// The wording of every composed message is written down here once; the windows' tests compare
// with these functions, so a changed message is changed in one place.
TEST(EditorTextTest, TheMessagesNameTheFileTheyAreAbout) {
    const std::filesystem::path saved("/w/saved.tsy");
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {EditorText::ReplaceExistingQuestion(saved),
         "\u201csaved.tsy\u201d already exists. Replace it?"},
        {EditorText::ChangedOnDiskQuestion(saved),
         "\u201csaved.tsy\u201d has been changed by another program since it was opened or saved "
         "here. Replace it with this version?"},
        {EditorText::ReadOnlyRefusal(saved),
         "\u201csaved.tsy\u201d is read-only. Use Save As to save the world under another name."},
        {EditorText::FolderOrFileQuestion("/w/spiral"),
         "Save \u201cspiral\u201d back into its world folder, or as a world file?"},
        {EditorText::RecoveryUnreadable("bad bytes", "/s/copy.tsy.damaged"),
         "The recovery copy could not be read: bad bytes\nIt was set aside as "
         "/s/copy.tsy.damaged."},
        {EditorText::NoLongerThere(saved), "saved.tsy is no longer there: /w/saved.tsy"},
        {EditorText::NoDisplayLine(nullptr),
         "ostrevan: cannot open the display: DISPLAY is not set; the editor needs a graphical "
         "session\n"},
        {EditorText::NoDisplayLine(""),
         "ostrevan: cannot open the display: DISPLAY is not set; the editor needs a graphical "
         "session\n"},
        {EditorText::NoDisplayLine(":9999"),
         "ostrevan: cannot open the display \":9999\"; the editor needs a graphical session\n"},
    };
    for (const auto& test : cases) {
        // One side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(test.text, test.expected);
    }
}

TEST(EditorTextTest, OnlyBytesThatAreNotValidUtf8AreReplaced) {
    // U+FFFD, the Unicode replacement character, encoded as UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // Each byte that belongs to no valid sequence gets a replacement of its own, so the three
    // bytes of an encoded surrogate become three marks, not one. The last case gives its length of
    // 3 explicitly, because a plain literal would end at the zero byte.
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
