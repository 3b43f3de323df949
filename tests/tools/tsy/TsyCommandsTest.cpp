/*
 * Runs the tsy commands inside the test process and checks their exit code, both output streams
 * and the files they leave behind. Tsy() captures the streams as strings, and the fixture gives
 * each test a scratch folder, filled with small worlds written on the spot or with a copy of the
 * example worlds. The tests expect code 1 when a world or file is at fault and 2 when the
 * arguments are, and a refused pack or unpack must leave no new output.
 */
#include "tools/tsy/TsyCommands.h"

#include "tests/support/SourceFolders.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::filesystem::path examples = ExampleWorldsFolder();

struct Result {
    int code;
    std::string out;
    std::string errors;
};

// The arguments start with the command; the program's own name is not among them.
Result Tsy(const std::vector<std::string>& arguments) {
    std::ostringstream out, errors;
    const int code = TsyCommands::Run(arguments, out, errors);
    return {code, out.str(), errors.str()};
}

// Read in binary so that no newline conversion can hide a difference. A file that cannot be opened
// gives an empty string.
std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts newline characters, so a last line without one is not counted: one message with its
// newline gives 1, without it 0.
std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class TsyCommandsTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return (directory / name).string(); }

    // Creates the folders on the way and replaces a file already there. The stream is a temporary
    // that closes at the end of its statement, so the content is written out before the path is
    // returned.
    std::string Write(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories((directory / name).parent_path());
        std::ofstream(directory / name, std::ios::binary) << content;
        return Path(name);
    }

    // The example worlds and their models, where converting them cannot touch the checkout.
    void CopyExamples() const {
        std::filesystem::copy(examples, directory, std::filesystem::copy_options::recursive);
    }

    // Must stay declared before the reference below, which is initialised from it.
    ScratchFolder scratch{"tessary-tsy"};
    const std::filesystem::path& directory = scratch.Path();
};

// A world file made into a folder and back is the same file, byte for byte, as long as the
// text form can hold it; the folder example made into a world file and back is the same folder.
TEST_F(TsyCommandsTest, ExampleWorldsRoundTripByteForByte) {
    CopyExamples();
    for (const char* world : {"self-similar.tsy", "surroundings.tsy"}) {
        SCOPED_TRACE(world);
        const std::string folder = Path(std::string(world) + "-folder");
        const std::string again = Path(std::string(world) + "-again.tsy");
        const Result unpacked = Tsy({"unpack", Path(world), folder});
        ASSERT_EQ(unpacked.code, 0) << unpacked.errors;
        const Result packed = Tsy({"pack", folder, again});
        ASSERT_EQ(packed.code, 0) << packed.errors;
        EXPECT_EQ(packed.errors, "");
        // Comparing inside EXPECT_TRUE keeps the bytes of a whole binary file out of the failure
        // message.
        EXPECT_TRUE(Read(again) == Read(Path(world)));
    }

    const std::string spiral = Path("spiral");
    ASSERT_EQ(Tsy({"pack", spiral, Path("spiral.tsy")}).code, 0);
    // The packed files are removed so that unpack has to write them again; otherwise the
    // comparison below could pass on the copies made at the start. Subfolders are left alone.
    for (const auto& entry : std::filesystem::directory_iterator(spiral)) {
        if (entry.is_regular_file()) {
            std::filesystem::remove(entry.path());
        }
    }
    const Result unpacked = Tsy({"unpack", Path("spiral.tsy"), spiral});
    ASSERT_EQ(unpacked.code, 0) << unpacked.errors;
    // Compares with the checkout's own files, since the copy is what unpack has just written into.
    for (const auto& entry : std::filesystem::directory_iterator(examples / "spiral")) {
        if (entry.is_regular_file()) {
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_TRUE(Read(entry.path()) == Read(spiral / entry.path().filename()));
        }
    }
}

// A world file made read-only is kept so, even where its folder would let it be replaced.
TEST_F(TsyCommandsTest, PackRefusesAReadOnlyTarget) {
    CopyExamples();
    const std::string target = Write("kept.tsy", "an older world");
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    const Result result = Tsy({"pack", Path("spiral"), target});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.errors, "Cannot replace '" + target + "': it is read-only\n");
    // The old content must survive as well: a target opened for writing before the refusal would
    // already be empty.
    EXPECT_EQ(Read(target), "an older world");
}

// The message is compared whole, so the production's number and its symbols are part of what is
// promised.
TEST_F(TsyCommandsTest, UnpackRefusesTheFadeTheTextFormHasNoWordFor) {
    CopyExamples();
    const Result result = Tsy({"unpack", Path("fades.tsy"), Path("fades")});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.errors,
              "Production 4 (Block -> Block Block Block Block Crystal Crystal Crystal Crystal) "
              "fades in and out, which has no word in the text form\n");
    // Not even an empty folder may remain from the refused command.
    EXPECT_FALSE(std::filesystem::exists(Path("fades")));
}

// C and D are never reached from A; E is, as the surroundings the explorer invents around A.
TEST_F(TsyCommandsTest, InfoListsTheWorldAndFailsOnAMissingModel) {
    // Seven corners of a unit cube. The eighth, 0 1 1, is left out, and pack below still accepts
    // the boxes.
    const std::string box = "v 1 1 0\nv 1 0 0\nv 0 0 0\nv 0 1 0\nv 1 1 1\nv 1 0 1\nv 0 0 1\n";
    Write("models/a.obj", "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Two files are called a.obj: the one in models is the model of A, the one in world holds the
    // child boxes of A's production. Symbols without a T: entry are listed with threshold 0.02.
    Write("world/symbols.txt",
          "A = T:0.05 M:../models/a.obj\nB = M:missing.obj\nC =\nD =\nE =\n"
          "A -> fadein a.obj\nC -> fadeout\nE -> nofade e.obj\n");
    // The object's name tells which symbol the child is, so A produces B here and E produces A
    // below. These two are the 2 children of the listing; the production of C has none.
    Write("world/a.obj", "o B\n" + box);
    Write("world/e.obj", "o A\n" + box);
    const Result result = Tsy({"info", Path("world")});
    // A missing model makes the command fail, yet the full listing is still printed.
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.errors,
              "Model '" + Path("world/missing.obj") + "' of symbol 'B' is missing\n");
    EXPECT_EQ(result.out, "World '" + Path("world") +
                              "': 5 symbols, 3 productions, 2 children\n"
                              "\n"
                              "Symbols (name, threshold, model):\n"
                              "  A  0.05  ../models/a.obj (loads)\n"
                              "  B  0.02  missing.obj (missing)\n"
                              "  C  0.02  no model\n"
                              "  D  0.02  no model\n"
                              "  E  0.02  no model\n"
                              "\n"
                              "Productions (with their fades):\n"
                              "  A -> B  (fade in)\n"
                              "  C ->  (fade out)\n"
                              "  E -> A  (no fade)\n"
                              "\n"
                              "Start symbol: A\n"
                              "Never reached from the start symbol: C D\n");

    // The same for a world file, whose model paths are relative to the file.
    ASSERT_EQ(Tsy({"pack", Path("world"), Path("world.tsy")}).code, 0);
    const Result packed = Tsy({"info", Path("world.tsy")});
    EXPECT_EQ(packed.code, 1);
    EXPECT_EQ(packed.errors, result.errors);
    // Packing rewrites the paths for the file's new place: seen from world.tsy, ../models/a.obj
    // becomes models/a.obj and missing.obj becomes world/missing.obj. They name the same files as
    // before, so the error text is unchanged.
    EXPECT_NE(packed.out.find("  A  0.05  models/a.obj (loads)\n  B  0.02  world/missing.obj "
                              "(missing)\n"),
              std::string::npos)
        << packed.out;

    // Leaves a single symbol whose model loads. The two box files stay in the folder, but no
    // production names them now.
    Write("world/symbols.txt", "A = M:../models/a.obj\n");
    const Result fine = Tsy({"info", Path("world")});
    EXPECT_EQ(fine.code, 0) << fine.errors;
    EXPECT_NE(fine.out.find("Every symbol can be reached from the start symbol."),
              std::string::npos);
}

TEST_F(TsyCommandsTest, PackRefusesASkewedBoxNamingObjectAndFile) {
    Write("world/symbols.txt", "A =\nA -> nofade boxes.obj\n");
    // Vertex 3, the y edge's end, leans towards x.
    Write("world/boxes.obj",
          "o A.001\nv 1 1 0\nv 1 0 0\nv 0 0 0\nv 0.5 1 0\nv 1 1 1\nv 1 0 1\n"
          "v 0 0 1\nv 0 1 1\n");
    const Result result = Tsy({"pack", Path("world"), Path("world.tsy")});
    EXPECT_EQ(result.code, 1);
    // The y edge runs from 0 0 0 to 0.5 1 0, so its length is the square root of 0.25 + 1, or
    // 1.118034, while the x and z edges are 1 long.
    EXPECT_EQ(result.errors, Path("world") +
                                 "/boxes.obj: object 'A.001' is not a uniformly scaled cube: its "
                                 "edges are 1, 1.118034 and 1 long, not of one length\n");
    EXPECT_FALSE(std::filesystem::exists(Path("world.tsy")));
}

// Every damaged input gives one line that names the file, and no crash.
TEST_F(TsyCommandsTest, DamagedInputsGiveOneLineEach) {
    // The s suffix keeps the zero bytes; a string made from a plain literal would end at the
    // first. Used as it is, this is the file cut in a child. The unknown child case swaps the
    // final A for a B and adds 32 zero bytes.
    const std::string world =
        "\x01\0\0\0\x01\0\0\0\x01\0\0\0A\0\x0a\xd7\xa3\x3c"
        "\x01\0\0\0\x02\0\0\0\x01\0\0\0A\x01\0\0\0\x01\0\0\0A"s;
    const std::string box = "v 1 1 0\nv 1 0 0\nv 0 0 0\nv 0 1 0\nv 1 1 1\nv 1 0 1\nv 0 0 1\n";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* command;
        const char* named;
    } cases[] = {
        {"empty world file", {{"w.tsy", ""}}, "info", "w.tsy"},
        {"world file cut in a child", {{"w.tsy", world}}, "unpack", "w.tsy"},
        {"huge symbol count", {{"w.tsy", "\x01\0\0\0\xff\xff\xff\x7f"s}}, "info", "w.tsy"},
        {"unknown child",
         {{"w.tsy", world.substr(0, world.size() - 1) + "B" + std::string(32, '\0')}},
         "unpack",
         "w.tsy"},
        {"no symbols.txt", {{"f/x.obj", ""}}, "info", "f/symbols.txt"},
        {"no equals sign", {{"f/symbols.txt", "A is B\n"}}, "pack", "f/symbols.txt, line 1"},
        {"no colon", {{"f/symbols.txt", "A = T\n"}}, "info", "f/symbols.txt, line 1"},
        {"unknown command", {{"f/symbols.txt", "A = X:1\n"}}, "pack", "f/symbols.txt, line 1"},
        {"undefined lhs", {{"f/symbols.txt", "#\nB -> nofade\n"}}, "info", "f/symbols.txt, line 2"},
        {"bad fade", {{"f/symbols.txt", "A =\nA -> a.obj\n"}}, "pack", "f/symbols.txt, line 2"},
        {"missing children file",
         {{"f/symbols.txt", "A =\nA -> nofade a.obj\n"}},
         "info",
         "f/a.obj"},
        {"undefined child",
         {{"f/symbols.txt", "A =\nA -> nofade a.obj\n"}, {"f/a.obj", "o Bush.002\n" + box}},
         "pack",
         "f/a.obj"},
        {"too few vertices",
         {{"f/symbols.txt", "A =\nA -> nofade a.obj\n"}, {"f/a.obj", "o A\nv 0 0 0\n"}},
         "info",
         "f/a.obj"},
        {"broken children file",
         {{"f/symbols.txt", "A =\nA -> nofade a.obj\n"}, {"f/a.obj", "o A\nf 1 2\n"}},
         "pack",
         "f/a.obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the input of the case before, whose files could otherwise stand in for one that
        // this case needs to be absent.
        std::filesystem::remove_all(Path("w.tsy"));
        std::filesystem::remove_all(Path("f"));
        for (const auto& [name, content] : c.files) {
            Write(name, content);
        }
        const std::string input = c.files.front().first == "w.tsy" ? Path("w.tsy") : Path("f");
        // The info command takes only its input, while pack and unpack also need a target: a file
        // for the one, a folder for the other.
        const std::vector<std::string> arguments =
            std::string(c.command) == "info"
                ? std::vector<std::string>{"info", input}
                : std::vector<std::string>{
                      c.command, input, Path(c.command == std::string("pack") ? "out.tsy" : "out")};
        const Result result = Tsy(arguments);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(LineCount(result.errors), 1u) << result.errors;
        EXPECT_NE(result.errors.find(Path(c.named)), std::string::npos) << result.errors;
        // Both targets are checked whatever the command was, so output in the wrong form would be
        // noticed too.
        EXPECT_FALSE(std::filesystem::exists(Path("out.tsy")));
        EXPECT_FALSE(std::filesystem::exists(Path("out")));
    }
}

TEST_F(TsyCommandsTest, UsageAndHelp) {
    const std::string usage =
        "Usage: tsy info WORLD\n"
        "       tsy pack FOLDER OUT.tsy\n"
        "       tsy unpack WORLD.tsy FOLDER\n"
        "       tsy [COMMAND] --help\n"
        "       tsy --version\n";
    // Wrong arguments give code 2 and write to the error stream only. An unknown command brings
    // the full usage, a wrong number of operands just the usage line of that command.
    const struct {
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string errors;
    } cases[] = {
        {{}, 2, "", usage},
        {{"list"}, 2, "", "Unknown command 'list'\n" + usage},
        {{"--version"}, 0, "tsy " TESSARY_VERSION "\n", ""},
        {{"info"}, 2, "", "tsy info takes 1 operand, not 0\nUsage: tsy info WORLD\n"},
        {{"pack", "a"},
         2,
         "",
         "tsy pack takes 2 operands, not 1\nUsage: tsy pack FOLDER OUT.tsy\n"},
        {{"unpack", "a", "b", "c"},
         2,
         "",
         "tsy unpack takes 2 operands, not 3\nUsage: tsy unpack WORLD.tsy FOLDER\n"},
    };
    for (const auto& c : cases) {
        // These cases have no names, so a failure is told apart by its printed arguments.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Result result = Tsy(c.arguments);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.errors, c.errors);
    }

    const Result help = Tsy({"--help"});
    EXPECT_EQ(help.code, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and lets further help text follow.
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    for (const char* command : {"info", "pack", "unpack"}) {
        const Result commandHelp = Tsy({command, "--help"});
        EXPECT_EQ(commandHelp.code, 0);
        EXPECT_EQ(commandHelp.out.rfind("Usage: tsy " + std::string(command) + " ", 0), 0u);
        EXPECT_EQ(commandHelp.errors, "");
    }
}

}  // namespace
