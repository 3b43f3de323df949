/*
 * Checks how EditorOptions::Parse reads a command line, passed without the program name, into a
 * world file and flags, and which arguments make it throw GeneralException.
 */
#include "editor/core/EditorOptions.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorOptionsTest, AWorldFileAndHelpAreUnderstood) {
    EXPECT_FALSE(EditorOptions::Parse({}).world);
    EXPECT_EQ(EditorOptions::Parse({"forest.tsy"}).world, "forest.tsy");
    EXPECT_TRUE(EditorOptions::Parse({"--help"}).help);
    EXPECT_TRUE(EditorOptions::Parse({"-h"}).help);
    EXPECT_TRUE(EditorOptions::Parse({"--version"}).version);
    // After "--" a leading dash no longer marks an option, so this is a file name.
    EXPECT_EQ(EditorOptions::Parse({"--", "-odd.tsy"}).world, "-odd.tsy");
}

TEST(EditorOptionsTest, UnknownOptionsAndASecondWorldAreRefused) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--frames"}, "Unknown option '--frames'"},
        {{"a.tsy", "b.tsy"}, "Only one world file can be opened, not also 'b.tsy'"},
    };
    for (const auto& c : cases) {
        try {
            EditorOptions::Parse(c.arguments);
            // Reached only if Parse accepted the arguments, which must fail the test too.
            ADD_FAILURE() << c.message;
        } catch (const GeneralException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
