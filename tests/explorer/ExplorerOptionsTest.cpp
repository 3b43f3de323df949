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
    EXPECT_FALSE(ExplorerOptions::Parse({"w.tsy"}).noOcclusion);
    EXPECT_TRUE(ExplorerOptions::Parse({"--no-occlusion", "w.tsy"}).noOcclusion);
    EXPECT_EQ(ExplorerOptions::Parse({"--", "--odd-name.tsy"}).worldPath, "--odd-name.tsy");
    EXPECT_EQ(ExplorerOptions::Parse({"-"}).worldPath, "-");
    EXPECT_TRUE(ExplorerOptions::Parse({}).worldPath.empty());
}

TEST(ExplorerOptionsTest, SavedChangesAreFollowedUnlessTurnedOffOrAFlightIsRecordedOrReplayed) {
    const struct {
        std::vector<std::string> arguments;
        bool watches;
    } cases[] = {
        {{"w.tsy"}, true},
        {{"--frames", "3", "w.tsy"}, true},
        {{"--no-watch", "w.tsy"}, false},
        {{"--record", "f.txt", "w.tsy"}, false},
        {{"--replay", "f.txt", "w.tsy"}, false},
    };
    for (const auto& [arguments, watches] : cases) {
        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(ExplorerOptions::Parse(arguments).Watches(), watches);
    }
}

// Studio unless classic is asked for; finer, for files, where the run writes pictures.
TEST(ExplorerOptionsTest, TheLookIsStudioUnlessAskedForAndFinerWherePicturesAreWritten) {
    using Style = Look::Style;
    using Output = Look::Output;
    const struct {
        std::vector<std::string> arguments;
        Style style;
        Output output;
    } cases[] = {
        {{"w.tsy"}, Style::Studio, Output::Window},
        {{"--look", "classic", "w.tsy"}, Style::Classic, Output::Window},
        {{"--look", "studio", "--frames", "3", "w.tsy"}, Style::Studio, Output::Window},
        {{"--frames", "3", "--screenshot", "a.png", "w.tsy"}, Style::Studio, Output::File},
        {{"--replay", "f.txt", "--frames-out", "out", "w.tsy"}, Style::Studio, Output::File},
        {{"--replay", "f.txt", "--look", "classic", "--frames-out", "out", "w.tsy"},
         Style::Classic,
         Output::File},
    };
    for (const auto& [arguments, style, output] : cases) {
        SCOPED_TRACE(arguments.front());
        const Look look = ExplorerOptions::Parse(arguments).ChosenLook();
        EXPECT_EQ(look.style, style);
        EXPECT_EQ(look.output, output);
        EXPECT_EQ(look, Look::For(style, output));
    }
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
        {{"--record", "", "w.tsy"}, "--record needs a value"},
        {{"--record", "a", "--replay", "b", "w.tsy"}, "--record and --replay cannot go together"},
        {{"--replay", "a", "--seed", "3", "w.tsy"},
         "--seed cannot go with --replay: a flight is replayed with the seed it was recorded with"},
        {{"--frames-out", "out", "w.tsy"},
         "--frames-out needs --replay: it writes the replayed frames"},
        {{"--replay", "a", "--size", "640x480", "w.tsy"},
         "--size needs --frames-out: it is the size of the written frames"},
        {{"--export", "a.glb", "w.tsy"},
         "--export needs --frames or --replay: it writes the frame the run ends on"},
        {{"--frames", "2", "--export", "a.png", "w.tsy"},
         "--export needs a file ending in .glb, .gltf or .obj, not 'a.png'"},
        {{"--frames", "2", "--export", "", "w.tsy"}, "--export needs a value"},
        {{"--look", "Studio", "w.tsy"}, "--look needs studio or classic, not 'Studio'"},
        {{"--look", "", "w.tsy"}, "--look needs studio or classic, not ''"},
        {{"w.tsy", "--look"}, "--look needs a value"},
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

TEST(ExplorerOptionsTest, FlightsAndTheirFrames) {
    const ExplorerOptions record =
        ExplorerOptions::Parse({"--record", "f.flight", "--seed", "4", "w.tsy"});
    EXPECT_EQ(record.recordPath, "f.flight");
    EXPECT_EQ(record.worldPath, "w.tsy");

    const ExplorerOptions replay = ExplorerOptions::Parse(
        {"--replay", "f.flight", "--frames-out", "out", "--size", "1920x1080", "w.tsy"});
    EXPECT_EQ(replay.replayPath, "f.flight");
    EXPECT_EQ(replay.framesFolder, "out");
    EXPECT_EQ(replay.frameSize, std::make_pair(1920, 1080));
    EXPECT_EQ(ExplorerOptions::Parse({"--replay", "f", "--export", "Last.OBJ", "w"}).exportPath,
              "Last.OBJ");
    EXPECT_EQ(ExplorerOptions::Parse({"--frames", "3", "--export", "x.gltf", "w"}).exportPath,
              "x.gltf");

    for (const char* size : {"1920", "x1080", "1920x", "0x10", "10x0", "-5x10", "20000x10",
                             "10x10x10", "1920X1080", " 10x10"}) {
        try {
            ExplorerOptions::Parse({"--replay", "f", "--frames-out", "o", "--size", size, "w"});
            ADD_FAILURE() << "accepted " << size;
        } catch (const GeneralException& error) {
            EXPECT_EQ(std::string(error.what()),
                      "--size needs a width and height in pixels from 1 to 16384 as WxH, such "
                      "as 1920x1080, not '" +
                          std::string(size) + "'");
        }
    }
}

TEST(ExplorerOptionsTest, HelpNamesEveryOptionAndTheScreenshotAndExportKeys) {
    const std::string help = ExplorerOptions::HelpText();
    for (const char* word :
         {"--seed", "--frames", "--screenshot", "--record", "--replay", "--frames-out", "--size",
          "--export", "--no-watch", "--no-occlusion", "--look", "--help", "F12", "F9", "Escape"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
