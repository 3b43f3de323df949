/*
 * Runs two programs as child processes on oversized, special or damaged files and compares how
 * each run ends with a table. A table row holds a function that writes its files into the scratch
 * folder and returns the world's path, plus the outcome expected from either program. The test
 * empties the folder, calls that function, then starts both programs in turn on the same world.
 * The helpers write the binary world byte by byte, so a placement can hold NaN, infinity or zero.
 */
#include "ProgramRun.h"
#include "VirtualDisplay.h"

#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// Files a hostile or careless user hands the programs: each must end the program within its
// time limit (a hang fails the test), with the exit status and the error that say what is
// wrong.
namespace {

namespace fs = std::filesystem;

constexpr double runSeconds = 120.0;
// Names cube.mtl as its library and `red` as its material, so cubeMtl has to lie beside it under
// that name.
constexpr const char* cubeObj =
    "mtllib cube.mtl\no cube\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "usemtl red\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
constexpr const char* cubeMtl = "newmtl red\nKd 0.8 0.1 0.1\n";

// A binary world: one symbol C drawn with `model`, and C -> C placed by each transform
// (rotation x y z w, translation x y z, scale).
std::string WorldBytes(const std::string& model,
                       const std::vector<std::array<float, 8>>& children) {
    std::string bytes;
    // Least significant byte first: 258 gives 02 01 00 00. The cast to unsigned comes before the
    // shift so that a negative value is shifted as plain bits.
    const auto int32 = [&bytes](std::int32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF));
        }
    };
    // The bits are copied, not converted, so NaN and infinity reach the file as they are; 1.0f is
    // 0x3F800000 and is written 00 00 80 3F.
    const auto float32 = [&int32](float value) {
        std::int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        int32(bits);
    };
    // The length goes first and no terminator follows: "C" becomes 01 00 00 00 43.
    const auto string = [&](const std::string& text) {
        int32(static_cast<std::int32_t>(text.size()));
        bytes += text;
    };
    int32(1);
    int32(1);
    string("C");
    bytes.push_back(1);
    string(model);
    float32(0.02f);
    int32(1);
    int32(2);
    string("C");
    int32(static_cast<std::int32_t>(children.size()));
    for (const auto& transform : children) {
        string("C");
        for (float value : transform) {
            float32(value);
        }
    }
    return bytes;
}

// Eight good children in the corners of the parent, and `odd` as the ninth, in the middle.
std::vector<std::array<float, 8>> EightAnd(const std::array<float, 8>& odd) {
    std::vector<std::array<float, 8>> children;
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 0 of the corner number picks x, bit 1 y and bit 2 z: corner 5 lies at 0.75, 0.25,
        // 0.75. The rotation 0 0 0 1 is the quaternion that turns nothing.
        children.push_back({0, 0, 0, 1, corner & 1 ? 0.75f : 0.25f, corner & 2 ? 0.75f : 0.25f,
                            corner & 4 ? 0.75f : 0.25f, 0.4f});
    }
    children.push_back(odd);
    return children;
}

// Adds whole comment lines of 81 bytes until `bytes` is reached, so the result can be up to 80
// bytes longer than asked; a text already long enough comes back unchanged. The text must end with
// a newline, or the first # would join its last line.
std::string Padded(const std::string& text, std::size_t bytes) {
    std::string padded = text;
    const std::string comment = "# " + std::string(78, '-') + "\n";
    while (padded.size() < bytes) {
        padded += comment;
    }
    return padded;
}

// The members are public because the table's functions reach them through a HostileInputTest
// reference, which protected access would refuse even inside the test's own derived class.
class HostileInputTest : public testing::Test {
public:
    void SetUp() override {
        if (!display.IsRunning()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
    }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path path = scratch.Path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // The test never opens the writing end, so a program that opens this path plainly for reading
    // blocks until the time limit catches it. mkfifo fails if the name exists already.
    std::string Pipe(const std::string& name) const {
        const fs::path path = scratch.Path() / name;
        fs::create_directories(path.parent_path());
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path.string();
    }

    ScratchFolder scratch{"tessary-hostile"};
    VirtualDisplay display;
};

struct Expected {
    int exitCode;
    std::string error;  // a part of standard error; empty: nothing on it at all
};

// The outcomes are kept apart because the programs differ on the same files: for a pipe as the
// model the explorer should end with 0 and info with 1, both naming the file.
struct HostileCase {
    const char* name;
    std::function<std::string(HostileInputTest&)> world;  // makes the files, gives the world
    Expected explorer;
    Expected info;
};

TEST_F(HostileInputTest, EveryProgramEndsInTimeWithTheReasonAndItsStatus) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const auto worldWith = [](const std::string& model, const std::array<float, 8>& odd) {
        return [model, odd](HostileInputTest& test) {
            test.Write("cube.obj", cubeObj);
            test.Write("cube.mtl", cubeMtl);
            return test.Write("world.tsy", WorldBytes(model, EightAnd(odd)));
        };
    };
    const std::array<float, 8> good = {0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0.2f};
    const HostileCase cases[] = {
        {"a model larger than the file budget, with its library",
         [](HostileInputTest& test) {
             test.Write("cube.mtl", cubeMtl);
             test.Write("padded.obj", Padded(cubeObj, 11000000));
             return test.Write(
                 "world.tsy",
                 WorldBytes("padded.obj", EightAnd({0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0.2f})));
         },
         {0, ""},
         {0, ""}},
        {"two models filling the file budget, with a large library",
         [](HostileInputTest& test) {
             // The three files come to about 10.1 million bytes together, though none reaches 5
             // million alone.
             test.Write("cube.mtl", Padded(cubeMtl, 300000));
             test.Write("first.obj", Padded(cubeObj, 4900000));
             test.Write("second.obj", Padded(cubeObj, 4900000));
             test.Write("symbols.txt", "A = M:first.obj\nB = M:second.obj\nA -> nofade\n");
             return (test.scratch.Path()).string();
         },
         {0, ""},
         {0, ""}},
        {"a named pipe as the world file",
         [](HostileInputTest& test) { return test.Pipe("world.tsy"); },
         {1, "it is a named pipe, not a regular file"},
         {1, "it is a named pipe, not a regular file"}},
        {"a named pipe as symbols.txt",
         [](HostileInputTest& test) {
             test.Pipe("folder/symbols.txt");
             return (test.scratch.Path() / "folder").string();
         },
         {1, "symbols.txt': it is a named pipe, not a regular file"},
         {1, "symbols.txt': it is a named pipe, not a regular file"}},
        {"a named pipe as the model",
         [&good](HostileInputTest& test) {
             test.Pipe("pipe.obj");
             return test.Write("world.tsy", WorldBytes("pipe.obj", EightAnd(good)));
         },
         {0, "pipe.obj\": it is a named pipe, not a regular file."},
         {1, "pipe.obj' of symbol 'C' is a named pipe, not a regular file"}},
        {"a named pipe as the material library",
         [&good](HostileInputTest& test) {
             test.Write("cube.obj", cubeObj);
             test.Pipe("cube.mtl");
             return test.Write("world.tsy", WorldBytes("cube.obj", EightAnd(good)));
         },
         {0, "cube.mtl\": it is a named pipe, not a regular file."},
         {0, "cube.mtl\": it is a named pipe, not a regular file."}},
        {"a device as the model",
         worldWith("/dev/zero", good),
         {0, "\"/dev/zero\": it is a device, not a regular file."},
         {1, "'/dev/zero' of symbol 'C' is a device, not a regular file"}},
        {"a placement that is not a number",
         worldWith("cube.obj", {0, 0, 0, 1, nan, 0.5f, 0.5f, 0.2f}),
         {1,
          "child 'C' has a rotation, position or scale that is not a finite number at byte "
          "offset"},
         {1,
          "child 'C' has a rotation, position or scale that is not a finite number at byte "
          "offset"}},
        {"an infinite scale",
         worldWith("cube.obj", {0, 0, 0, 1, 0.5f, 0.5f, 0.5f, infinity}),
         {1, "not a finite number"},
         {1, "not a finite number"}},
        {"a scale of 0 among good children",
         worldWith("cube.obj", {0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0}),
         {1, "child 'C' has a scale of 0 at byte offset"},
         {1, "child 'C' has a scale of 0 at byte offset"}},
        {"a folder box too large to place",
         [](HostileInputTest& test) {
             // Vertices 2 and 3 are the two ends of the x edge. Each coordinate fits a float, but
             // the edge is 3e38 - (-3e38) = 6e38, past the largest float of about 3.4e38, so it
             // overflows although the file holds finite numbers alone.
             test.Write("box.obj",
                        "o A\nv 3e38 0 0\nv 3e38 0 0\nv -3e38 0 0\nv 0 1 0\nv 0 0 0\n"
                        "v 0 0 0\nv 0 0 1\n");
             test.Write("symbols.txt", "A =\nA -> nofade box.obj\n");
             return test.scratch.Path().string();
         },
         {1, "places its child with a box too large for its placement to hold"},
         {1, "places its child with a box too large for its placement to hold"}},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases reuse names, so leftovers must go: with cube.mtl still a pipe from an earlier
        // case, the next Write to it would block waiting for a reader.
        for (const auto& entry : fs::directory_iterator(scratch.Path())) {
            fs::remove_all(entry.path());
        }
        const std::string world = c.world(*this);
        const struct {
            const char* label;
            std::string program;
            std::vector<std::string> arguments;
            const Expected& expected;
        } runs[] = {
            {"vantorel", VANTOREL_PROGRAM, {"--frames", "3", world}, c.explorer},
            {"tsy info", TSY_PROGRAM, {"info", world}, c.info},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(run.label);
            ProgramRun program(run.program, run.arguments, display.Name());
            // A run that is still going has no exit status to check, so the assertion leaves the
            // whole test here and later cases do not run.
            ASSERT_TRUE(program.WaitForExit(runSeconds)) << "still running: " << program.Errors();
            EXPECT_EQ(program.ExitCode(), run.expected.exitCode) << program.Errors();
            // An empty expectation needs its own branch, since searching for an empty string
            // succeeds in any text.
            if (run.expected.error.empty()) {
                EXPECT_EQ(program.Errors(), "");
            } else {
                EXPECT_NE(program.Errors().find(run.expected.error), std::string::npos)
                    << program.Errors();
            }
        }
    }
}

}  // namespace
