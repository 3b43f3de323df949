/*
 * Runs the explorer and the tsy tool as separate processes and judges them from outside, by exit
 * status, error text and the files they leave. The fixture supplies a scratch folder, a virtual
 * display and, for tests that ask for it, a small file system mounted inside the scratch folder.
 * Where older output must survive, the folder is read into a map before the failing run and
 * compared with a second reading afterwards. Other tests check that pictures are complete or that
 * no temporary file remains. Tests are skipped where the display or the mount cannot be had.
 */
#include "ProgramRun.h"
#include "VirtualDisplay.h"

#include "exploration/FlightFile.h"
#include "tests/foundation/SmallFileSystem.h"
#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDigest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Outputs written onto a disk that fills up, or stopped by a signal, by the real programs:
// whatever was there before stays whole, nothing half-written takes a final name, and the
// run ends with status 1 and the reason.
namespace {

namespace fs = std::filesystem;

// The longest a program may take, in seconds, before its test gives up on it.
constexpr double runSeconds = 120.0;
// The system's own text for ENOSPC. Finding it in the error output shows that the run failed for
// want of room and not for another reason.
constexpr const char* noSpace = "No space left on device";

// Binary mode keeps every byte as it is, which the PNG check needs. A file that cannot be opened
// reads as an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paths are kept relative to the folder, and folders get an entry of their own, so an empty folder
// left behind also makes two readings differ. The folder must exist, or the iterator throws.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        contents[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? Read(entry.path()) : "(folder)";
    }
    return contents;
}

// A PNG ends with its IEND chunk; a picture cut short does not.
bool IsWholePng(const std::string& bytes) {
    // The chunk's type and its checksum, four bytes each. IEND carries no data, so these eight
    // bytes end every complete PNG.
    static const std::string end("IEND\xae\x42\x60\x82", 8);
    // The size is tested before the subtraction, which would otherwise wrap around for a file
    // shorter than the ending.
    return bytes.rfind("\x89PNG", 0) == 0 && bytes.size() > end.size() &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

std::string World(const std::string& name) {
    return (ExampleWorldsFolder() / name).string();
}

// A flight of `frames` frames standing still on `world`, flown in a 1024x768 window.
std::string StillFlight(const std::string& world, int frames) {
    // The header carries the world's file name and digest, so the flight has to be made for the
    // very world it is replayed on.
    std::string flight = FlightFile::HeaderText(1, fs::path(world).filename(), WorldDigest(world));
    for (int i = 0; i < frames; ++i) {
        flight += "frame 0.0166 W 3 0 1024 768\n";
    }
    return flight;
}

// The order of the members matters: diskFolder is built from scratch, and since members are
// destroyed in reverse, the disk goes before the scratch folder that holds its mount point.
class FullDiskTest : public testing::Test {
protected:
    void SetUp() override {
        if (!display.IsRunning()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
    }

    ScratchFolder scratch{"tessary-full-disk"};
    const fs::path diskFolder = scratch.Path() / "disk";
    // Empty until a test mounts a disk of the size it needs. Tests that mount none write to the
    // ordinary scratch folder.
    std::optional<SmallFileSystem> disk;
    VirtualDisplay display;
};

// Mounts a small file system on a fresh folder, or says why not.
#define MOUNT_SMALL_DISK(bytes)                                    \
    fs::create_directories(diskFolder);                            \
    disk.emplace(diskFolder, bytes);                               \
    if (!disk->Mounted()) {                                        \
        GTEST_SKIP() << "mounting a small file system needs root"; \
    }

TEST_F(FullDiskTest, AnExportThatDoesNotFitLeavesTheOlderExportWhole) {
    // The macro has to stand in the test's own body, because skipping returns from the function it
    // is in.
    MOUNT_SMALL_DISK(64 * 1024);
    for (const std::string name : {"older.glb", "older.gltf", "older.obj"}) {
        SCOPED_TRACE(name);
        // Each format starts with an empty disk, so that files of the format before neither take
        // up room nor appear in the snapshot.
        for (const auto& entry : fs::directory_iterator(diskFolder)) {
            fs::remove_all(entry.path());
        }
        const fs::path target = diskFolder / name;
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the snapshot is taken.
        std::ofstream(target) << "an older export";
        // An .obj export has its materials in a second file, and the older pair must survive
        // together.
        if (target.extension() == ".obj") {
            std::ofstream(diskFolder / "older.mtl") << "its older materials";
        }
        const auto before = Contents(diskFolder);
        // The sponge's frame takes far more than the disk has room for.
        ProgramRun program(VANTOREL_PROGRAM,
                           {"--frames", "30", "--export", target.string(), World("sponge.tsy")},
                           display.Name());
        ASSERT_TRUE(program.WaitForExit(runSeconds));
        EXPECT_EQ(program.ExitCode(), 1);
        // The error must name the file that was asked for, not some temporary one.
        EXPECT_NE(
            program.Errors().find("Error: Cannot write '" + target.string() + "': " + noSpace),
            std::string::npos)
            << program.Errors();
        // Equality also rules out extra files left beside the old export. EXPECT_TRUE keeps the
        // files' bytes out of the failure message.
        EXPECT_TRUE(Contents(diskFolder) == before);
    }
}

TEST_F(FullDiskTest, AFlightOnAFullDiskKeepsItsWholeLinesAndEndsTheRun) {
    MOUNT_SMALL_DISK(8 * 1024);
    const std::string world = World("self-similar.tsy");
    const fs::path flight = diskFolder / "flight.txt";
    // With lines as long as those of StillFlight, 28 bytes each, 3000 frames would take about
    // 84000 bytes, ten times what the disk holds.
    ProgramRun program(VANTOREL_PROGRAM, {"--record", flight.string(), "--frames", "3000", world},
                       display.Name());
    ASSERT_TRUE(program.WaitForExit(runSeconds));
    EXPECT_EQ(program.ExitCode(), 1);
    EXPECT_NE(program.Errors().find("Error: Cannot write the flight to '" + flight.string() +
                                    "': " + noSpace),
              std::string::npos)
        << program.Errors();
    const FlightFile flown = FlightFile::Read(flight);
    // Guards against passing with a file that holds hardly more than its header.
    EXPECT_GT(flown.frames.size(), 50u);

    // Replaying the shortened flight to a clean exit shows that what was kept is still usable.
    ProgramRun replay(VANTOREL_PROGRAM, {"--replay", flight.string(), world}, display.Name());
    ASSERT_TRUE(replay.WaitForExit(runSeconds));
    EXPECT_EQ(replay.ExitCode(), 0) << replay.Errors();
}

TEST_F(FullDiskTest, FramesOnAFullDiskAreWholeOrAbsent) {
    MOUNT_SMALL_DISK(256 * 1024);
    const std::string world = World("sponge.tsy");
    // The flight lies outside the small disk, so the pictures alone use up its room.
    const fs::path flight = scratch.Path() / "still.flight";
    std::ofstream(flight) << StillFlight(world, 40);
    const fs::path frames = diskFolder / "frames";
    ProgramRun program(
        VANTOREL_PROGRAM,
        {"--replay", flight.string(), "--frames-out", frames.string(), "--size", "640x480", world},
        "");
    ASSERT_TRUE(program.WaitForExit(runSeconds));
    EXPECT_EQ(program.ExitCode(), 1);
    EXPECT_NE(program.Errors().find(noSpace), std::string::npos) << program.Errors();
    const auto written = Contents(frames);
    // Without this the loop below would pass on an empty folder. At least one 640x480 picture,
    // 921600 bytes before compression, has to fit into 262144 bytes.
    EXPECT_FALSE(written.empty());
    for (const auto& [name, bytes] : written) {
        EXPECT_TRUE(name.starts_with("frame-") && IsWholePng(bytes)) << name;
    }
}

TEST_F(FullDiskTest, FramesStoppedByASignalLeaveNoPartOfAPicture) {
    const std::string world = World("sponge.tsy");
    const fs::path flight = scratch.Path() / "still.flight";
    std::ofstream(flight) << StillFlight(world, 400);
    const fs::path frames = scratch.Path() / "frames";
    // Large pictures take long to write, so that the signal often comes while one is.
    ProgramRun program(VANTOREL_PROGRAM,
                       {"--replay", flight.string(), "--frames-out", frames.string(), "--size",
                        "4096x3072", world},
                       "");
    const fs::path first = frames / "frame-000002.png";
    // 6000 turns of 0.02 seconds make up to 120 seconds. WaitForExit serves as the pause and also
    // catches a program that ends before it could be stopped.
    for (int wait = 0; wait < 6000 && !fs::exists(first); ++wait) {
        ASSERT_FALSE(program.WaitForExit(0.02)) << program.Errors();
    }
    ASSERT_TRUE(fs::exists(first));
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForExit(runSeconds));
    // The exit status is left open here; only the files count. The folder cannot be empty, as the
    // second picture was seen above.
    for (const auto& [name, bytes] : Contents(frames)) {
        EXPECT_TRUE(name.starts_with("frame-") && name.ends_with(".png") && IsWholePng(bytes))
            << name;
    }
}

TEST_F(FullDiskTest, AnUnpackThatDoesNotFitLeavesTheOlderFolderWhole) {
    MOUNT_SMALL_DISK(48 * 1024);
    const fs::path folder = diskFolder / "world";
    {
        // The first unpack must fit, since its folder is the older content that the second one has
        // to leave alone.
        ProgramRun first(TSY_PROGRAM, {"unpack", World("self-similar.tsy"), folder.string()}, "");
        ASSERT_TRUE(first.WaitForExit(runSeconds));
        ASSERT_EQ(first.ExitCode(), 0) << first.Errors();
    }
    const auto before = Contents(diskFolder);
    // Far more than the disk holds: a production file of twenty boxes for each of 200 symbols.
    ToolWorldDefinition large(nullptr);
    std::vector<ToolSymbol*> symbols;
    // 200 symbols with 20 children each make 4000 boxes, and the disk's 49152 bytes leave about 12
    // for each.
    for (int i = 0; i < 200; ++i) {
        symbols.push_back(large.AddSymbol("S" + std::to_string(i)));
    }
    for (ToolSymbol* symbol : symbols) {
        ToolProduction* production = large.CreateProduction(symbol, NoFade);
        for (int child = 0; child < 20; ++child) {
            large.AddChild(production, symbol);
        }
    }
    // Saved outside the small disk, so that only the unpacked folder can run out of room.
    const fs::path largeWorld = scratch.Path() / "large.tsy";
    large.Save(largeWorld);
    ProgramRun second(TSY_PROGRAM, {"unpack", largeWorld.string(), folder.string()}, "");
    ASSERT_TRUE(second.WaitForExit(runSeconds));
    EXPECT_EQ(second.ExitCode(), 1);
    EXPECT_NE(second.Errors().find(noSpace), std::string::npos) << second.Errors();
    EXPECT_TRUE(Contents(diskFolder) == before);
}

// A name in the folder that is a symbolic link is replaced itself: the file it points at is
// nobody's to overwrite.
TEST_F(FullDiskTest, UnpackReplacesALinkInTheFolderRatherThanFollowingIt) {
    const fs::path folder = scratch.Path() / "world";
    fs::create_directories(folder);
    const fs::path victim = scratch.Path() / "victim.txt";
    std::ofstream(victim) << "not a world";
    // The link takes a name that unpack writes itself; under another name it would not be touched
    // and the test would show nothing.
    fs::create_symlink(victim, folder / "symbols.txt");
    ProgramRun unpack(TSY_PROGRAM, {"unpack", World("self-similar.tsy"), folder.string()}, "");
    ASSERT_TRUE(unpack.WaitForExit(runSeconds));
    EXPECT_EQ(unpack.ExitCode(), 0) << unpack.Errors();
    // The three checks belong together: the file pointed at is unchanged, the link is gone, and a
    // regular file with the world's symbols has taken its name.
    EXPECT_EQ(Read(victim), "not a world");
    EXPECT_FALSE(fs::is_symlink(folder / "symbols.txt"));
    EXPECT_NE(Read(folder / "symbols.txt").find("Cube"), std::string::npos);
}

TEST_F(FullDiskTest, PackStoppedByASignalLeavesNoTemporary) {
    const fs::path folder = scratch.Path() / "world";
    {
        ProgramRun unpack(TSY_PROGRAM, {"unpack", World("sponge.tsy"), folder.string()}, "");
        ASSERT_TRUE(unpack.WaitForExit(runSeconds));
        ASSERT_EQ(unpack.ExitCode(), 0) << unpack.Errors();
    }
    const fs::path target = scratch.Path() / "packed.tsy";
    // Signals at several moments, the later ones while the file is being written.
    for (const double delay : {0.0, 0.01, 0.03, 0.06, 0.1}) {
        SCOPED_TRACE(delay);
        ProgramRun pack(TSY_PROGRAM, {"pack", folder.string(), target.string()}, "");
        // Used as a pause. The result is ignored because the program may have finished already,
        // and for the same reason no exit status is checked below.
        pack.WaitForExit(delay);
        pack.Signal(SIGTERM);
        ASSERT_TRUE(pack.WaitForExit(runSeconds));
        // Looks in the folder that holds the target. The packed file itself may or may not be
        // there, depending on when the signal came; only names with ".saving-" count as leftovers.
        for (const auto& entry : fs::directory_iterator(scratch.Path())) {
            EXPECT_EQ(entry.path().string().find(".saving-"), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
