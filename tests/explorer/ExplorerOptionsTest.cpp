/*
 * Turns lists of command-line arguments into ExplorerOptions and checks both what is read from
 * them and which lists are refused. Accepted lists are judged by the parsed fields or by what
 * Watches() and ChosenLook() derive from them. Refused lists must throw a GeneralException whose
 * text matches the expected message in full, so rewording a message in the parser means changing
 * it here too. The larger tests run over tables of arguments with expected results, and each row
 * is parsed afresh, sharing nothing with the others. The lists start with the first real argument,
 * without the program's name.
 */
#include "explorer/ExplorerOptions.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExplorerOptionsTest, TheWorldIsTheFirstPlainArgumentAndLaterOnesAreIgnored) {
    // The options stand after two plain arguments here, so a plain argument must not end the
    // reading of options.
    const ExplorerOptions options = ExplorerOptions::Parse({"a.tsy", "b.tsy", "--seed", "7"});
    EXPECT_EQ(options.worldPath, "a.tsy");
    // The next line dereferences the optional, which is undefined when it is empty, so the test
    // has to stop here if no seed was read.
    ASSERT_TRUE(options.seed);
    EXPECT_EQ(*options.seed, 7u);
    // An option that is not given leaves its optional empty instead of holding a default number.
    EXPECT_FALSE(options.frames);
    EXPECT_TRUE(options.screenshotPath.empty());
    EXPECT_FALSE(options.help);
}

TEST(ExplorerOptionsTest, BatchModeAndHelpAndTheEndOfOptions) {
    // The values "30" and "out.png" belong to the options before them. Were they not consumed,
    // "30" would become the world, being the first argument without dashes.
    const ExplorerOptions batch =
        ExplorerOptions::Parse({"--frames", "30", "--screenshot", "out.png", "w.tsy"});
    EXPECT_EQ(batch.worldPath, "w.tsy");
    ASSERT_TRUE(batch.frames);
    EXPECT_EQ(*batch.frames, 30u);
    EXPECT_EQ(batch.screenshotPath, "out.png");
    EXPECT_FALSE(batch.seed);

    // Help and version are accepted without a world, so Parse itself must not insist on one.
    EXPECT_TRUE(ExplorerOptions::Parse({"--help"}).help);
    EXPECT_TRUE(ExplorerOptions::Parse({"-h"}).help);
    EXPECT_TRUE(ExplorerOptions::Parse({"--version"}).version);
    // The menu entry passes --example always, and the world it opens when it has one.
    const ExplorerOptions example = ExplorerOptions::Parse({"--example", "w.tsy"});
    EXPECT_TRUE(example.example);
    EXPECT_EQ(example.worldPath, "w.tsy");
    // The switches are checked in pairs, once left out and once given: a field stuck at true would
    // pass the second check alone.
    EXPECT_FALSE(ExplorerOptions::Parse({"w.tsy"}).noOcclusion);
    EXPECT_TRUE(ExplorerOptions::Parse({"--no-occlusion", "w.tsy"}).noOcclusion);
    EXPECT_FALSE(ExplorerOptions::Parse({"w.tsy"}).noSimplify);
    EXPECT_TRUE(ExplorerOptions::Parse({"--no-simplify", "w.tsy"}).noSimplify);
    // After "--" an argument is plain even if it starts with dashes; without it the same name
    // would be refused as an unknown option.
    EXPECT_EQ(ExplorerOptions::Parse({"--", "--odd-name.tsy"}).worldPath, "--odd-name.tsy");
    // A single dash is a plain argument and not an option without a name.
    EXPECT_EQ(ExplorerOptions::Parse({"-"}).worldPath, "-");
    // An empty list is no error. The empty path tells the caller that no world was named.
    EXPECT_TRUE(ExplorerOptions::Parse({}).worldPath.empty());
}

// Watching is on by default and a frame limit alone leaves it on. Besides --no-watch, each of
// --record, --replay and --path turns it off.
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
        {{"--path", "k.path", "w.tsy"}, false},
    };
    for (const auto& [arguments, watches] : cases) {
        // Names the row in a failure by its first argument. front() needs a list that is not
        // empty, so a new row must hold at least one argument.
        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(ExplorerOptions::Parse(arguments).Watches(), watches);
    }
}

// Studio unless classic is asked for; finer, for files, where the run writes pictures.
TEST(ExplorerOptionsTest, TheLookIsStudioUnlessAskedForAndFinerWherePicturesAreWritten) {
    using Style = Look::Style;
    using Output = Look::Output;
    // The output is File only where --screenshot or --frames-out is given: --frames 3 alone still
    // draws for the window. The style is independent of that, as the last row shows with classic
    // pictures written to a folder.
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
        // Compares the whole Look, so that nothing in it may differ from what Look::For gives for
        // this style and output.
        EXPECT_EQ(look, Look::For(style, output));
    }
}

// Covers three kinds of refusal: options that are unknown or lack a value, values out of range or
// malformed, and options that need or exclude one another.
TEST(ExplorerOptionsTest, FaultyArgumentsAreNamedInTheError) {
    // Some rows sit on a limit: 4294967296 is one more than a 32-bit seed can hold. For --fps, 0
    // fails the general check for a whole number from 1 to 4294967295, while 1001 passes that and
    // fails the tighter limit of 1000, hence two messages. The argument after --seed is taken as
    // its value even with a leading dash, so "-1" is a bad number and not an unknown option. An
    // empty value counts as missing for paths, but as a malformed value for --frames and --look.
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
         "--frames-out needs --replay or --path: it writes the replayed frames"},
        {{"--path", "k", "--record", "f", "w.tsy"}, "--path cannot go with --record or --replay"},
        {{"--path", "k", "--replay", "f", "w.tsy"}, "--path cannot go with --record or --replay"},
        {{"--path", "k", "--fps", "30", "w.tsy"},
         "--fps needs --path with --frames-out, --video or --frames: it is the rate at which the "
         "path is "
         "rendered"},
        {{"--replay", "f", "--frames-out", "o", "--fps", "30", "w.tsy"},
         "--fps needs --path with --frames-out, --video or --frames: it is the rate at which the "
         "path is "
         "rendered"},
        {{"--path", "k", "--camera-out", "c.csv", "w.tsy"},
         "--camera-out needs --path with --frames-out, --video or --frames: it writes the camera "
         "of each "
         "rendered frame"},
        {{"--path", "k", "--frames-out", "o", "--fps", "0", "w.tsy"},
         "--fps needs a whole number from 1 to 4294967295, not '0'"},
        {{"--path", "k", "--frames-out", "o", "--fps", "1001", "w.tsy"},
         "--fps needs a whole number from 1 to 1000, not '1001'"},
        {{"--path", "", "w.tsy"}, "--path needs a value"},
        {{"--replay", "a", "--size", "640x480", "w.tsy"},
         "--size needs --frames-out or --video: it is the size of the written frames"},
        {{"--export", "a.glb", "w.tsy"},
         "--export needs --frames or --replay: it writes the frame the run ends on"},
        {{"--frames", "2", "--export", "a.png", "w.tsy"},
         "--export needs a file ending in .glb, .gltf or .obj, not 'a.png'"},
        {{"--frames", "2", "--export", "", "w.tsy"}, "--export needs a value"},
        {{"--frames", "2", "--export-instancing", "w.tsy"},
         "--export-instancing needs --export with a .glb or .gltf file: only glTF has "
         "instancing"},
        {{"--frames", "2", "--export", "a.obj", "--export-instancing", "w.tsy"},
         "--export-instancing needs --export with a .glb or .gltf file: only glTF has "
         "instancing"},
        {{"--look", "Studio", "w.tsy"}, "--look needs studio or classic, not 'Studio'"},
        {{"--look", "", "w.tsy"}, "--look needs studio or classic, not ''"},
        {{"w.tsy", "--look"}, "--look needs a value"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            ExplorerOptions::Parse(arguments);
            // Reached only when Parse returns instead of throwing. It records the failure without
            // leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << message;
        } catch (const GeneralException& error) {
            // The full text is compared, including the quoted value, so an error that names the
            // wrong option or argument fails.
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST(ExplorerOptionsTest, FlightsAndTheirFrames) {
    // A seed may go with --record, whereas the table above refuses it with --replay.
    const ExplorerOptions record =
        ExplorerOptions::Parse({"--record", "f.flight", "--seed", "4", "w.tsy"});
    EXPECT_EQ(record.recordPath, "f.flight");
    EXPECT_EQ(record.worldPath, "w.tsy");

    const ExplorerOptions replay = ExplorerOptions::Parse(
        {"--replay", "f.flight", "--frames-out", "out", "--size", "1920x1080", "w.tsy"});
    EXPECT_EQ(replay.replayPath, "f.flight");
    EXPECT_EQ(replay.framesFolder, "out");
    // The width comes first: "1920x1080" gives the pair (1920, 1080).
    EXPECT_EQ(replay.frameSize, std::make_pair(1920, 1080));
    // The file's ending is matched without regard to case, yet the path is kept as it was typed.
    EXPECT_EQ(ExplorerOptions::Parse({"--replay", "f", "--export", "Last.OBJ", "w"}).exportPath,
              "Last.OBJ");
    EXPECT_EQ(ExplorerOptions::Parse({"--frames", "3", "--export", "x.gltf", "w"}).exportPath,
              "x.gltf");
    // --export-instancing comes before the --export it depends on, so such needs can be judged
    // only once the whole list has been read.
    EXPECT_TRUE(
        ExplorerOptions::Parse({"--frames", "3", "--export-instancing", "--export", "x.glb", "w"})
            .exportInstancing);

    // Each size breaks the WxH form or the limits in its own way: a side missing, a zero or
    // negative side, 20000 above 16384, a third number, a capital X, a leading space. "0x10" must
    // be read as a width of 0 and a height of 10, not as a hexadecimal number.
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

TEST(ExplorerOptionsTest, CameraPathsAndTheirRendering) {
    const ExplorerOptions keys = ExplorerOptions::Parse({"--path", "k.path", "w.tsy"});
    EXPECT_EQ(keys.pathPath, "k.path");
    // Without --fps the rate is 60. It is a floating-point field, but 60 and 24 are exact in it,
    // so comparing with equality is sound.
    EXPECT_EQ(keys.fps, 60.0);
    // --fps, --camera-out and --size are all refused without an output to apply to; here
    // --frames-out satisfies the three of them at once.
    const ExplorerOptions rendered =
        ExplorerOptions::Parse({"--path", "k.path", "--frames-out", "o", "--fps", "24",
                                "--camera-out", "c.csv", "--size", "640x480", "w.tsy"});
    EXPECT_EQ(rendered.fps, 24.0);
    EXPECT_EQ(rendered.cameraOut, "c.csv");
    EXPECT_EQ(rendered.framesFolder, "o");
    const ExplorerOptions exported =
        ExplorerOptions::Parse({"--path", "k", "--frames", "90", "--export", "a.glb", "w"});
    // Comparing the optional directly needs no check beforehand: an empty one is simply unequal to
    // 90.
    EXPECT_EQ(exported.frames, 90u);
}

TEST(ExplorerOptionsTest, HelpNamesEveryOptionAndTheScreenshotAndExportKeys) {
    const std::string help = ExplorerOptions::HelpText();
    // The list is kept by hand and not drawn from the parser, so a new option or key has to be
    // added here as well as to the help.
    for (const char* word : {"--seed",
                             "--frames",
                             "--screenshot",
                             "--record",
                             "--replay",
                             "--frames-out",
                             "--size",
                             "--export",
                             "--export-instancing",
                             "--no-watch",
                             "--no-occlusion",
                             "--no-simplify",
                             "--video",
                             "--range",
                             "--skip-existing",
                             "--look",
                             "--help",
                             "--path",
                             "--fps",
                             "--camera-out",
                             "F12",
                             "F9",
                             "Shift+F9",
                             "Escape",
                             "Backspace",
                             "Home"}) {
        // find gives npos when the word is absent; the word is printed to show which one is
        // missing.
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace

namespace {

TEST(ExplorerOptionsTest, RangesVideosAndReruns) {
    const ExplorerOptions range = ExplorerOptions::Parse(
        {"--replay", "f", "--video", "v.mp4", "--range", "21-40", "--skip-existing", "w"});
    EXPECT_EQ(range.videoPath, "v.mp4");
    // Both ends belong to the range, so 21-40 means twenty frames. The numbers are 64-bit, and the
    // pair is built from the same type to match.
    EXPECT_EQ(range.range, std::make_pair(std::uint64_t{21}, std::uint64_t{40}));
    EXPECT_TRUE(range.skipExisting);
    // Equal ends are allowed and mean a single frame.
    EXPECT_EQ(
        ExplorerOptions::Parse({"--replay", "f", "--frames-out", "o", "--range", "7-7", "w"}).range,
        std::make_pair(std::uint64_t{7}, std::uint64_t{7}));
    // Without --range the optional stays empty, which differs from a range that happens to cover
    // everything.
    EXPECT_FALSE(ExplorerOptions::Parse({"--replay", "f", "--frames-out", "o", "w"}).range);

    // The message up to the opening quote; the loop below adds the refused text and the closing
    // quote.
    const std::string rangeNeeds =
        "--range needs the first and last frame as A-B, counted from 1 with A not after B, such "
        "as 1-600, not '";
    // Both numbers must be plain digits: signs, letters, spaces and a third part are refused, as
    // are a first frame of 0 and the reversed "6-5". The last text has twenty nines, more than the
    // 64-bit maximum of 18446744073709551615, and must be refused and not wrap to a smaller
    // number. The empty text gets this message too, not the one for a missing value.
    for (const char* text : {"", "5", "5-", "-5", "0-5", "6-5", "1--5", "1-+5", "a-b", "1-2-3",
                             " 1-2", "1-99999999999999999999"}) {
        try {
            ExplorerOptions::Parse({"--replay", "f", "--frames-out", "o", "--range", text, "w"});
            ADD_FAILURE() << "accepted " << text;
        } catch (const GeneralException& error) {
            EXPECT_EQ(std::string(error.what()), rangeNeeds + text + "'");
        }
    }

    // Rules between options: --video needs something to fly, --range and --skip-existing need
    // written frames, and --range excludes --frames because both would set the end of the run.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {{"--video", "v.mp4", "w"},
         "--video needs --replay or --path: it encodes the frames flown"},
        {{"--replay", "f", "--video", "v.mp4", "--frames-out", "o", "w"},
         "--video and --frames-out cannot go together: the frames go into one or the other"},
        {{"--replay", "f", "--range", "1-2", "w"},
         "--range needs --frames-out or --video: it says which frames"},
        {{"--replay", "f", "--skip-existing", "w"},
         "--skip-existing needs --frames-out or --video: it leaves what they wrote before"},
        {{"--replay", "f", "--frames-out", "o", "--range", "1-2", "--frames", "2", "w"},
         "--range and --frames cannot go together: the range says where the run ends"},
        {{"--replay", "f", "--frames-out", "o", "--skip-existing", "--export", "a.glb", "w"},
         "--export and --screenshot cannot go with --range or --skip-existing: they take the "
         "frame a whole run ends on"},
        {{"--replay", "f", "--video", "", "w"}, "--video needs a value"},
    };
    // The same check as for the faulty arguments above: returning normally is a failure, and the
    // text must match in full.
    for (const auto& [arguments, message] : refused) {
        try {
            ExplorerOptions::Parse(arguments);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const GeneralException& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

}  // namespace
