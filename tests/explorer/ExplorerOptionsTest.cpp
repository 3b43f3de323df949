#include "explorer/ExplorerOptions.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExplorerOptionsTest, TheWorldIsTheFirstPlainArgumentAndLaterOnesAreIgnored) {
    const ExplorerOptions options = ExplorerOptions::Parse({"a.tsy", "b.tsy", "--seed", "7"});
    EXPECT_EQ(options.worldPath, "a.tsy");
    ASSERT_TRUE(options.seed);
    EXPECT_EQ(*options.seed, 7u);
    EXPECT_FALSE(options.frames);
    EXPECT_TRUE(options.screenshotPath.empty());
    EXPECT_FALSE(options.help);
}

TEST(ExplorerOptionsTest, BatchModeAndHelpAndTheEndOfOptions) {
    const ExplorerOptions batch =
        ExplorerOptions::Parse({"--frames", "30", "--screenshot", "out.png", "w.tsy"});
    EXPECT_EQ(batch.worldPath, "w.tsy");
    ASSERT_TRUE(batch.frames);
    EXPECT_EQ(*batch.frames, 30u);
    EXPECT_EQ(batch.screenshotPath, "out.png");
    EXPECT_FALSE(batch.seed);

    EXPECT_TRUE(ExplorerOptions::Parse({"--help"}).help);
    EXPECT_EQ(ExplorerOptions::Parse({"--", "--odd-name.tsy"}).worldPath, "--odd-name.tsy");
    EXPECT_EQ(ExplorerOptions::Parse({"-"}).worldPath, "-");
    EXPECT_TRUE(ExplorerOptions::Parse({}).worldPath.empty());
}

TEST(ExplorerOptionsTest, FaultyArgumentsAreNamedInTheError) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--fly", "w.tsy"}, "Unknown option --fly"},
        {{"w.tsy", "--seed"}, "--seed needs a value"},
        {{"--seed", "-1", "w.tsy"}, "--seed needs a whole number from 0 to 4294967295, not '-1'"},
        {{"--seed", "4294967296"},
         "--seed needs a whole number from 0 to 4294967295, not "
         "'4294967296'"},
        {{"--frames", "0"},
         "--frames needs a whole number from 1 to 18446744073709551615, not '0'"},
        {{"--frames", "12x"},
         "--frames needs a whole number from 1 to 18446744073709551615, not '12x'"},
        {{"--frames", ""}, "--frames needs a whole number from 1 to 18446744073709551615, not ''"},
        {{"--screenshot", "a.png", "w.tsy"},
         "--screenshot needs --frames: it saves the last of those frames"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            ExplorerOptions::Parse(arguments);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const GeneralException& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST(ExplorerOptionsTest, HelpNamesEveryOptionAndTheScreenshotKey) {
    const std::string help = ExplorerOptions::HelpText();
    for (const char* word : {"--seed", "--frames", "--screenshot", "--help", "F12", "Escape"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
