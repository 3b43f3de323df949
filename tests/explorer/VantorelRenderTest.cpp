/*
 * Runs the explorer program over generated flights and a camera path, and checks that the pictures
 * and videos it writes do not depend on how the work was split, interrupted or resumed. The
 * helpers write a flight's steps to a file, run the program as a child process and read a folder
 * into a map, so two renders compare by file name and bytes. The fixture renders a world's flight
 * in full when a test first asks for it and keeps the result as the reference for ranges, reruns,
 * failed renders and farm jobs. Tests put their own output in scratch folders, which leaves that
 * reference unchanged.
 */
#include "Eventually.h"
#include "ProgramRun.h"
#include "VideoProbe.h"

#include "exploration/Flight.h"
#include "exploration/FlightFile.h"
#include "rendering/GraphicsContext.h"
#include "tests/support/ExampleWorlds.h"
#include "tests/world/ScratchFolder.h"
#include "world/WorldDigest.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The longest wait for one child process, and for a frame to appear. It only bounds a hang; a run
// that ends sooner is not held up.
constexpr double programSeconds = 300.0;
// The tests also spell this count out in their ranges ("41-60", "31-90") and expected messages
// ("frames 1 to 60"), so a change here has to be carried through to them.
constexpr int flightFrames = 60;
// Small pictures of the flight's 1024x768 shape keep the software renderer quick.
constexpr const char* frameSize = "160x120";

std::string ExampleWorld(const std::string& name) {
    return (ExampleWorldsFolder() / name).string();
}

// Six seconds of flight, a frame every tenth of a second: far enough for the tree to change
// from frame to frame, fades to be under way at every range's edges and the viewer to move out
// of its instance (over surroundings.tsy, ancestors are invented in frames 41 and 46).
std::vector<FrameStep> Steps() {
    // The steps are fixed, so the flight file and AncestorsPerFrame describe the same flight. The
    // view turns one way for the first 30 frames and back more slowly for the rest, while mouseY
    // alternates between 0 and 1.
    std::vector<FrameStep> steps;
    for (int frame = 0; frame < flightFrames; ++frame) {
        FrameInput input;
        input.forward = true;
        input.mouseX = frame < flightFrames / 2 ? 6 : -4;
        input.mouseY = frame % 2;
        // A step of 0.1 seconds is what makes the program report 10.0 frames a second and the
        // videos have a rate of 10/1.
        steps.push_back(FrameStep{0.1f, input, 1024, 768});
    }
    return steps;
}

// Names the file after the world, so "fades.tsy" gives "fades.flight" in the folder. The header
// carries the world's file name and digest, taken from the file as it is now. The stream closes
// when the function returns, so the flight is complete on disk before a caller hands its path to
// the program.
std::string WriteFlight(const fs::path& folder, const std::string& world) {
    const fs::path path = folder / (fs::path(world).stem().string() + ".flight");
    std::ofstream file(path);
    file << FlightFile::HeaderText(1, fs::path(world).filename().string(), WorldDigest(world));
    for (const FrameStep& step : Steps()) {
        file << FlightFile::FrameLine(step);
    }
    return path.string();
}

// Flight::Advance wants a graphics context even when only the tree matters. This one draws nothing
// and reports the size given in frameSize.
class NoDrawing final : public GraphicsContext {
public:
    void RenderFrame(GraphicsFrame*, const Matrix4&) override {}
    void EmptyHook() override {}
    int GetWidth() const override { return 160; }
    int GetHeight() const override { return 120; }
    void ResizeViewport(int, int) override {}
};

// How many ancestors the viewer's instance has in each frame of the flight, flown without
// models (the tree grows the same with them). Kept at most InstanceTree::MaxAncestors, so a
// count that grows is an ancestor invented.
std::vector<int> AncestorsPerFrame(const std::string& world) {
    // Flight gets a pointer into the loaded world, so the world is declared first and outlives it.
    std::unique_ptr<ToolWorldDefinition> loaded = LoadWorld(world);
    Flight flight(&loaded->World(), 200000, 1);
    NoDrawing graphics;
    std::vector<int> ancestors;
    for (const FrameStep& step : Steps()) {
        flight.Advance(step, graphics);
        // Counts the steps from the camera's node up to the root, whose parent is null; a camera
        // in the root itself counts 0. The entry at index 0 belongs to frame 1.
        int count = 0;
        for (const InstanceNode* node = flight.Tree().CameraNode(); node->parent != nullptr;
             node = node->parent) {
            ++count;
        }
        ancestors.push_back(count);
    }
    return ancestors;
}

// Binary mode keeps the bytes as they are on disk. A file that is empty or cannot be opened gives
// an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Pads the number to six digits: 5 becomes "frame-000005.png". The number must have no more than
// six digits, since the padding length is unsigned and would wrap around.
std::string FrameName(int frame) {
    const std::string number = std::to_string(frame);
    return "frame-" + std::string(6 - number.size(), '0') + number + ".png";
}

// The names in a folder, and what each holds.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    // The map sorts by name, so the order in which the folder lists its files has no effect on a
    // comparison. Subfolders are not entered.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        contents[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return contents;
}

// What is left of a child process once it has ended: its exit code and all it wrote to each
// stream.
struct Finished {
    int exitCode;
    std::string output;
    std::string errors;
};

Finished RunExplorer(const std::vector<std::string>& arguments) {
    ProgramRun run(arguments, "");
    const bool ended = run.WaitForExit(programSeconds);
    // A timeout is reported but does not stop the test here, because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    EXPECT_TRUE(ended) << "still running";
    return {run.ExitCode(), run.Output(), run.Errors()};
}

// The flights, and the frames of one whole run of each, made once for all the tests.
class VantorelRenderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        scratch = fs::temp_directory_path() / ("vantorel-render-" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }
    static void TearDownTestSuite() { fs::remove_all(scratch); }

    // A flight file and the folder with all its frames, which the tests only read.
    struct WholeRun {
        std::string flight;
        fs::path frames;
    };

    // Renders the world's flight on the first call and returns the kept result afterwards. The
    // entry is made before the run, so a failed render is reported once, in the test that asked
    // first, and not tried again. The references stay valid as more worlds are added, because
    // std::map does not move its entries.
    static const WholeRun& Whole(const std::string& name) {
        static std::map<std::string, WholeRun> runs;
        if (runs.count(name) == 0) {
            const std::string world = ExampleWorld(name);
            WholeRun& run = runs[name];
            run.flight = WriteFlight(scratch, world);
            run.frames = scratch / ("whole-" + name);
            const Finished done = RunExplorer({"--replay", run.flight, "--frames-out",
                                               run.frames.string(), "--size", frameSize, world});
            EXPECT_EQ(done.exitCode, 0) << done.errors;
            // Counts every file in the folder, so a leftover temporary fails here as well as a
            // missing frame.
            EXPECT_EQ(FolderContents(run.frames).size(), static_cast<std::size_t>(flightFrames));
        }
        return runs[name];
    }

    static fs::path scratch;
};

fs::path VantorelRenderTest::scratch;

}  // namespace

TEST_F(VantorelRenderTest, RangesRenderTheSameBytesAsOneWholeRun) {
    for (const char* name : {"fades.tsy", "surroundings.tsy"}) {
        SCOPED_TRACE(name);
        const WholeRun& whole = Whole(name);
        ScratchFolder folder("ranges");
        const std::string parts = (folder.Path() / "frames").string();
        // The last range comes first, when the folder holds no earlier frames: frame 41 has to
        // come out right from the flight file alone. All three runs share one folder, so together
        // they must give exactly the 60 files of the whole run.
        for (const char* range : {"41-60", "1-20", "21-40"}) {
            const Finished done =
                RunExplorer({"--replay", whole.flight, "--frames-out", parts, "--range", range,
                             "--size", frameSize, ExampleWorld(name)});
            EXPECT_EQ(done.exitCode, 0) << done.errors;
            EXPECT_EQ(done.errors, "");
            if (std::string(range) == "21-40") {
                EXPECT_NE(done.output.find("Saved frames 21 to 40 in '" + parts +
                                           "', flown at 10.0 frames a second\n"),
                          std::string::npos)
                    << done.output;
            }
        }
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of the pictures when
        // they differ.
        EXPECT_TRUE(FolderContents(parts) == FolderContents(whole.frames))
            << "frames of ranges differ from the whole run's";
    }
    // Makes sure the comparison above covers the hard case, a tree that gains an ancestor within
    // the last range. Frames count from 1 and the vector from 0, so frame 41 compares
    // ancestors[40] with ancestors[39], the count of frame 40.
    const std::vector<int> ancestors = AncestorsPerFrame(ExampleWorld("surroundings.tsy"));
    bool invented = false;
    for (int frame = 41; frame <= flightFrames; ++frame) {
        invented = invented || ancestors[frame - 1] > ancestors[frame - 2];
    }
    EXPECT_TRUE(invented) << "the flight invents no ancestor in the last range";
}

// A camera path renders through the same frames as a flight: its ranges are the frames of its
// whole run, from a dive two levels down into the cube beside the first.
TEST_F(VantorelRenderTest, RangesOfACameraPathRenderTheSameBytesAsItsWholeRun) {
    const std::string world = ExampleWorld("self-similar.tsy");
    ScratchFolder folder("path-ranges");
    const fs::path keys = folder.Path() / "keys.path";
    // The unnamed stream closes at the end of this statement, so the keys are on disk before the
    // program starts. The digest is computed here so that it matches the world file as it is.
    std::ofstream(keys) << "Tessary path 1\nseed 1\nworld self-similar.tsy\ndigest "
                        << FlightFile::DigestText(WorldDigest(world)) << "\n"
                        << "key 0 at 0.5 0.5 0.8 turn 1 0 0 0 in Cube 0 3 Cube 0\n"
                        << "key 3 at 0.4 0.55 0.6 turn 0.92387953 0 0.38268343 0 in Cube 0 3 "
                           "Cube 0 1 Cube 0 8 Orb 0\n";
    // Renders the path into a folder with extra options, none for the whole run. The world goes
    // last, after the options.
    const auto render = [&](const fs::path& frames, const std::vector<std::string>& more) {
        std::vector<std::string> arguments = {"--path",        keys.string(), "--frames-out",
                                              frames.string(), "--size",      frameSize,
                                              "--fps",         "10"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back(world);
        const Finished done = RunExplorer(arguments);
        EXPECT_EQ(done.exitCode, 0) << done.errors;
        EXPECT_EQ(done.errors, "");
    };
    const fs::path whole = folder.Path() / "whole";
    render(whole, {});
    const fs::path parts = folder.Path() / "parts";
    for (const char* range : {"21-31", "1-10", "11-20"}) {
        render(parts, {"--range", range});
    }
    // The keys lie 3 seconds apart and both ends get a frame: 3 x 10 + 1 = 31, which is why the
    // last range above ends at 31.
    EXPECT_EQ(FolderContents(whole).size(), 31u);
    EXPECT_TRUE(FolderContents(parts) == FolderContents(whole))
        << "frames of a path's ranges differ from its whole run's";
}

// A run killed mid-way leaves only whole frames under their names; a rerun draws only the
// frames missing (also one missing among others), and one more finds nothing to draw.
TEST_F(VantorelRenderTest, SkipExistingAfterAKilledRunDrawsOnlyTheMissingFrames) {
    const WholeRun& whole = Whole("fades.tsy");
    const std::map<std::string, std::string> wholeFrames = FolderContents(whole.frames);
    ScratchFolder folder("skip");
    const fs::path frames = folder.Path() / "frames";
    const std::vector<std::string> arguments = {
        "--replay", whole.flight, "--frames-out",           frames.string(),
        "--size",   frameSize,    ExampleWorld("fades.tsy")};
    {
        ProgramRun killed(arguments, "");
        // Once frame 5 is there, some frames are finished and, with luck, many are still to come;
        // the check on kept below makes sure of the latter.
        ASSERT_TRUE(Eventually([&] { return fs::exists(frames / FrameName(5)); }, programSeconds))
            << killed.Errors();
        // SIGKILL cannot be caught, so the program gets no chance to tidy up. Waiting for its end
        // then makes sure nothing is still writing when the folder is read.
        killed.Signal(SIGKILL);
        ASSERT_TRUE(killed.WaitForExit(programSeconds));
    }
    std::size_t temporaries = 0;
    for (const auto& [name, bytes] : FolderContents(frames)) {
        if (wholeFrames.count(name) == 0) {
            // A file that is not a finished frame must be a temporary named after one.
            // "frame-000006.png" has 12 characters before ".png", so the mark has to start at 12;
            // a name without it gives npos and fails too.
            EXPECT_EQ(name.find(".png.saving-"), 12u) << name << " is not a frame";
            ++temporaries;
        } else {
            EXPECT_TRUE(bytes == wholeFrames.at(name)) << name << " is not whole";
        }
    }
    EXPECT_LE(temporaries, 1u);
    // Opens a gap among the finished frames, so the rerun cannot just carry on after the last one
    // it finds.
    fs::remove(frames / FrameName(2));
    // The write times of the frames that the rerun must leave alone.
    std::map<fs::path, fs::file_time_type> kept;
    for (int frame = 1; frame <= flightFrames; ++frame) {
        if (fs::exists(frames / FrameName(frame))) {
            kept[frames / FrameName(frame)] = fs::last_write_time(frames / FrameName(frame));
        }
    }
    // With frame 2 removed, a run that had finished would leave 59 frames. Fewer than 59 proves
    // that the kill itself left frames to draw.
    ASSERT_LT(kept.size(), static_cast<std::size_t>(flightFrames) - 1) << "killed too late";

    std::vector<std::string> skipping = arguments;
    skipping.insert(skipping.begin(), "--skip-existing");
    const Finished rerun = RunExplorer(skipping);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.errors;
    // If frames 1 to 5 were finished and frame 2 was removed, kept holds 4, and the message must
    // say 56 saved and 4 there already.
    EXPECT_NE(rerun.output.find("Saved " + std::to_string(flightFrames - kept.size()) +
                                " frames in '" + frames.string() +
                                "', flown at 10.0 frames a second; " + std::to_string(kept.size()) +
                                " more of frames 1 to 60 were there already\n"),
              std::string::npos)
        << rerun.output;
    for (const auto& [path, time] : kept) {
        EXPECT_EQ(fs::last_write_time(path), time) << path << " was drawn again";
    }
    // A temporary of the killed run may still lie in the folder, so names unknown to the whole run
    // are dropped before comparing. A missing or differing frame still fails.
    std::map<std::string, std::string> all = FolderContents(frames);
    for (auto entry = all.begin(); entry != all.end();) {
        entry = wholeFrames.count(entry->first) == 0 ? all.erase(entry) : std::next(entry);
    }
    EXPECT_TRUE(all == wholeFrames) << "the frames differ from the whole run's";

    const Finished again = RunExplorer(skipping);
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_NE(again.output.find("Saved 0 frames in '" + frames.string() +
                                "', flown at 10.0 frames a second; 60 more of frames 1 to 60 "
                                "were there already\n"),
              std::string::npos)
        << again.output;
}

// A video of the whole flight, and of two ranges that join without re-encoding into one of
// the same frames.
TEST_F(VantorelRenderTest, VideosHoldTheFramesAtTheFlightsRateAndRangesJoin) {
    const std::string flight = Whole("fades.tsy").flight;
    const std::string world = ExampleWorld("fades.tsy");
    ScratchFolder folder("video");
    const std::string in = folder.Path().string() + "/";
    // The last range runs past the end of the flight on purpose: of 31-90 only frames 31 to 60
    // exist, so 30 frames are expected. An empty range stands for the whole flight.
    for (const auto& [video, range] : {std::pair<std::string, std::string>{"whole.mp4", ""},
                                       {"part-1.mp4", "1-30"},
                                       {"part-2.mp4", "31-90"}}) {
        std::vector<std::string> arguments = {"--replay", flight,    "--video", in + video,
                                              "--size",   frameSize, world};
        if (!range.empty()) {
            // Goes in before the last argument, which is the world.
            arguments.insert(arguments.end() - 1, {"--range", range});
        }
        const Finished done = RunExplorer(arguments);
        EXPECT_EQ(done.exitCode, 0) << done.errors;
        EXPECT_EQ(done.errors, "");
        const VideoFacts facts = ProbeVideo(in + video);
        EXPECT_EQ(facts.frames, range.empty() ? 60 : 30) << video;
        EXPECT_EQ(facts.width, 160);
        EXPECT_EQ(facts.height, 120);
        EXPECT_EQ(facts.rateNumerator, 10);
        EXPECT_EQ(facts.rateDenominator, 1);
        EXPECT_EQ(facts.pixelFormat, "yuv420p");
        // A part that starts on a key frame can be decoded without the part before it, which
        // joining without re-encoding relies on.
        EXPECT_TRUE(facts.startsOnKeyFrame) << video;
    }
    // A list for ffmpeg's concat format, which looks up relative names beside the list itself. The
    // two parts must add up to 30 + 30 = 60 frames.
    std::ofstream(in + "parts.txt") << "file 'part-1.mp4'\nfile 'part-2.mp4'\n";
    EXPECT_EQ(ProbeVideo(in + "parts.txt", "concat").frames, 60);

    // An unchanged write time shows that the skipped run left the finished video alone.
    const auto written = fs::last_write_time(in + "whole.mp4");
    const Finished skipped = RunExplorer({"--replay", flight, "--video", in + "whole.mp4",
                                          "--skip-existing", "--size", frameSize, world});
    EXPECT_EQ(skipped.exitCode, 0) << skipped.errors;
    EXPECT_NE(skipped.output.find("'" + in + "whole.mp4' is there already"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(in + "whole.mp4"), written);
}

// A small file system of its own, which a render fills.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& folder) : folder(folder) {
        fs::create_directories(folder);
        // Without root the mount is not even tried. It can also fail for root, as in a container
        // without the right to mount, so callers must ask Mounted() before relying on the size
        // limit.
        mounted =
            geteuid() == 0 && mount("tessary-test", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted) {
            // Detaching works even while something still uses the file system. In the test this
            // object is declared after the scratch folder, so it is unmounted before that folder
            // goes.
            umount2(folder.c_str(), MNT_DETACH);
        }
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted; }

private:
    fs::path folder;
    bool mounted = false;
};

TEST_F(VantorelRenderTest, AFullDiskEndsTheRenderWithAnErrorAndNoPartOfAFile) {
    const WholeRun& whole = Whole("fades.tsy");
    const std::map<std::string, std::string> wholeFrames = FolderContents(whole.frames);
    ScratchFolder folder("full");
    const fs::path disk = folder.Path() / "disk";
    SmallDisk small(disk);
    if (!small.Mounted()) {
        GTEST_SKIP() << "a small file system needs root and mount";
    }
    // Both kinds of output start on an empty disk: the video must leave nothing behind, and the
    // frames are removed at the end of their turn.
    for (const std::string option : {"--video", "--frames-out"}) {
        SCOPED_TRACE(option);
        const fs::path out = disk / (option == "--video" ? "flight.mp4" : "frames");
        const Finished done = RunExplorer({"--replay", whole.flight, option, out.string(), "--size",
                                           frameSize, ExampleWorld("fades.tsy")});
        EXPECT_EQ(done.exitCode, 1);
        // The message must open the error stream, with nothing before it, and give the system's
        // own reason for the failure.
        EXPECT_EQ(done.errors.find("Error: Cannot write '"), 0u) << done.errors;
        EXPECT_NE(done.errors.find("No space left on device"), std::string::npos) << done.errors;
        EXPECT_EQ(done.output.find("Saved"), std::string::npos) << done.output;
        if (option == "--video") {
            EXPECT_TRUE(fs::is_empty(disk)) << "a video or its temporary is left";
        } else {
            // Frames finished before the disk filled up may stay. Unlike after a kill, a temporary
            // is not accepted here, since the program ended by itself and could remove it.
            for (const auto& [name, bytes] : FolderContents(out)) {
                EXPECT_TRUE(wholeFrames.count(name) > 0 && bytes == wholeFrames.at(name))
                    << name << " is not a whole frame";
            }
            fs::remove_all(out);
        }
    }
}

// Asks the shell whether it finds the program on the path. The name goes into the command
// unquoted, so pass plain program names only.
bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line with VANTOREL exported, so scripts it starts can find the program under
// test. The quotes keep a path with spaces in one piece.
Finished RunShell(const std::string& command) {
    ProgramRun run("/bin/sh",
                   {"-c", "VANTOREL='" VANTOREL_PROGRAM "'; export VANTOREL; " + command}, "");
    const bool ended = run.WaitForExit(programSeconds);
    EXPECT_TRUE(ended) << command;
    return {run.ExitCode(), run.Output(), run.Errors()};
}

// The farm recipes split the flight among their jobs and come to the frames of one run: GNU
// parallel's with 3 jobs here, and the Slurm array's with its 3 tasks run one after another
// as a scheduler would run them anywhere.
TEST_F(VantorelRenderTest, TheFarmRecipesRenderTheFramesOfOneRun) {
    const WholeRun& whole = Whole("fades.tsy");
    const std::map<std::string, std::string> wholeFrames = FolderContents(whole.frames);
    const std::string farm = RENDER_FARM_FOLDER;
    const std::string world = ExampleWorld("fades.tsy");
    ScratchFolder folder("farm");
    const std::string in = folder.Path().string() + "/";
    const std::string options = std::string(" --size ") + frameSize;

    std::string slurm;
    // The task ids run from 3 to 5, so a task's share has to be counted from the smallest id: task
    // 4 is the second of three. The commands are chained with &&, so the first failing task stops
    // the rest and gives the exit code.
    for (int task = 3; task <= 5; ++task) {
        slurm += "SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                 " SLURM_ARRAY_TASK_MIN=3 SLURM_ARRAY_TASK_COUNT=3 RENDER_FARM='" + farm + "' '" +
                 farm + "/slurm-render.sbatch' '" + whole.flight + "' '" + world + "' '" + in +
                 "slurm'" + options + " && ";
    }
    // Completes the chain, which ends in "&& ".
    const Finished tasks = RunShell(slurm + "true");
    EXPECT_EQ(tasks.exitCode, 0) << tasks.errors;
    EXPECT_TRUE(FolderContents(in + "slurm") == wholeFrames) << tasks.output;

    // Comes after the Slurm checks, which need no extra program and so have already run.
    if (!Installed("parallel")) {
        GTEST_SKIP() << "GNU parallel is not installed";
    }
    // Stops inside an open quote; each use below adds the output's name and the closing quote.
    const std::string parallel =
        "'" + farm + "/parallel-render' 3 '" + whole.flight + "' '" + world + "' '" + in;
    const Finished frames = RunShell(parallel + "parallel'" + options);
    EXPECT_EQ(frames.exitCode, 0) << frames.errors;
    EXPECT_TRUE(FolderContents(in + "parallel") == wholeFrames) << frames.output;
    // Only the video needs ffmpeg, so without it the frames have still been checked.
    if (Installed("ffmpeg")) {
        const Finished video = RunShell(parallel + "flight.mp4'" + options);
        EXPECT_EQ(video.exitCode, 0) << video.errors;
        EXPECT_EQ(ProbeVideo(in + "flight.mp4").frames, flightFrames) << video.output;
    }
}
