#include "exploration/PathFile.h"

#include "exploration/CameraPath.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeFileWriter.h"
#include "tests/support/ExampleWorlds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The leading zeros of the digest count: the reader wants 16 hexadecimal digits, so the writer has
// to pad 0x00ff00ff00ff00ff to that width for its text to match.
const std::string Header =
    "Tessary path 1\nseed 7\nworld self-similar.tsy\ndigest 00ff00ff00ff00ff\n";

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// The text comes from memory and no file is opened; the name only has to turn up in error
// messages.
PathFile Parse(const std::string& text) {
    std::istringstream in(text);
    return PathFile::Parse(in, "p.path");
}

TEST(PathFileTest, WrittenKeysReadBackTheSame) {
    PathFile path;
    path.seed = 7;
    path.worldName = "self-similar.tsy";
    path.worldDigest = 0x00ff00ff00ff00ff;
    PathFile::Key first;
    first.time = 0.0;
    // One third has no finite decimal form. The text checked below gives it 16 digits, and they
    // must read back to the same double.
    first.position = {0.1, 1.0 / 3.0, -2.5e-7};
    first.turn = {0.5, -0.5, 0.5, 0.5};
    // A step is a symbol name, its production and the child that leads to the next step. The last
    // step leads nowhere, so its child is -1 and the text simply stops after the production.
    first.steps = {{"Cube", 0, 8}, {"Orb", 0, 0}, {"Cube", 0, -1}};
    PathFile::Key second;
    // This is the next double above 3, so a writer that rounded to fewer digits would give back 3
    // and fail the comparison of the keys.
    second.time = 3.0000000000000004;
    second.mirrored = true;
    // A name with a blank and a percent sign, and a symbol without productions.
    second.steps = {{"Cube", 0, 2}, {"big leaf%", -1, -1}};
    path.keys = {first, second};

    const std::string text = path.Text();
    EXPECT_EQ(text.substr(0, Header.size()), Header);
    EXPECT_NE(text.find("key 0 at 0.1 0.3333333333333333 -2.5e-07 turn 0.5 -0.5 0.5 0.5 in Cube 0 "
                        "8 Orb 0 0 Cube 0\n"),
              std::string::npos)
        << text;
    // Blanks separate the fields and a percent sign starts an escape, so both are escaped within a
    // name: 'big leaf%' becomes big%20leaf%25. A production of -1 is written as a dash.
    EXPECT_NE(text.find(" mirrored in Cube 0 2 big%20leaf%25 -\n"), std::string::npos) << text;

    const PathFile read = Parse(text);
    EXPECT_EQ(read.seed, 7u);
    EXPECT_EQ(read.worldName, "self-similar.tsy");
    EXPECT_EQ(read.worldDigest, 0x00ff00ff00ff00ffu);
    EXPECT_EQ(read.keys, path.keys);
    EXPECT_EQ(read.keys[1].line, 6);
    EXPECT_TRUE(Parse(Header).keys.empty()) << "a path without keys yet";

    // Edited by hand: blanks, tabs, line ends of either kind, a quaternion not of unit length.
    const PathFile edited = Parse(
        "Tessary path 1\r\nseed 0\r\nworld w\r\ndigest 0000000000000000\r\n"
        "key  2\tat 0 0 0 turn 0 0 0 0.5 in  Cube 0\r\n");
    ASSERT_EQ(edited.keys.size(), 1u);
    // The reader scales a turn to unit length: 0 0 0 0.5 has length 0.5 and becomes 0 0 0 1.
    EXPECT_EQ(edited.keys[0].turn, (std::array<double, 4>{0, 0, 0, 1}));
}

TEST(PathFileTest, DamagedPathsAreRefusedWithTheirLine) {
    const std::string key = "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0\n";
    const struct {
        std::string text;
        int line;
        std::string message;
    } cases[] = {
        {"", 1, "the file is empty"},
        {"Tessary flight 1\n", 1, "expected \"Tessary path 1\""},
        {"Tessary path 1\nseed -1\n", 2, "the seed '-1' is not a number"},
        {"Tessary path 1\nseed 1\nworld w\ndigest 12\n", 4, "not 16 hexadecimal digits"},
        {"Tessary path 1\nseed 1\nworld w\n", 4, "the file ends where its \"digest\" line"},
        {Header + key + "key 3 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0", 6, "cut short"},
        {Header + "frame 0.1 - 0 0 1 1\n", 5, "expected \"key\""},
        {Header + "key 0 at 0.5 0.5 turn 1 0 0 0 in Cube 0\n", 5, "expected \"key\""},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube\n", 5, "expected \"key\""},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0 1\n", 5, "expected \"key\""},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 Cube 0\n", 5, "expected \"key\""},
        {Header + "key nan at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0\n", 5, "the time 'nan'"},
        {Header + "key -1 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0\n", 5, "the time '-1'"},
        {Header + "key 0 at 0.5 inf 0.5 turn 1 0 0 0 in Cube 0\n", 5, "the position 'inf'"},
        {Header + "key 0 at 0.5 0.5 1e9 turn 1 0 0 0 in Cube 0\n", 5, "the position '1e9'"},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 x 0 in Cube 0\n", 5, "quaternion component 'x'"},
        {Header + "key 0 at 0.5 0.5 0.5 turn 0 0 0 0 in Cube 0\n", 5, "the quaternion is zero"},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0.5\n", 5, "the production '0.5'"},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0 -2 Cube 0\n", 5, "the child '-2'"},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube - 2 Cube 0\n", 5,
         "given no production"},
        {Header + "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cu%2 0\n", 5, "two hexadecimal digits"},
        {Header + key + key, 6, "not later than the time of the key before"},
        {Header + key + "key 3 at 0.5 0.5 0.5 turn 1 0 0 0 in Orb 0\n", 6,
         "does not start from the top node of the first key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Parse(c.text);
            // Reaching this point is the failure. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const PathFile::ParseException& error) {
            EXPECT_EQ(error.Line(), c.line);
            const std::string message = error.what();
            // A backward search from position 0 can match only at the start, so this asks whether
            // the message begins with the file name and line.
            EXPECT_EQ(message.rfind("Path file 'p.path', line " + std::to_string(c.line) + ": ", 0),
                      0u)
                << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

// Keys that read well but name nodes the world does not have.
TEST(PathFileTest, KeysThatDoNotFitTheWorldAreRefusedWithTheirLine) {
    const auto world = LoadWorld(ExampleWorldsFolder() / "self-similar.tsy");
    std::vector<std::string> names;
    // The names are collected in the order of Symbols(), each looked up through the tool symbol
    // that belongs to the world's symbol.
    for (const Symbol* symbol : world->World().Symbols()) {
        names.push_back(world->SymbolName(world->ToolSymbolOf(symbol)));
    }
    const std::string good = "key 0 at 0.5 0.5 0.5 turn 1 0 0 0 in Cube 0 8 Orb 0\n";
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"in Sphere 0", "the world has no symbol 'Sphere'"},
        {"in Cube 1", "'Cube' has no production 1 (it has 1)"},
        {"in Cube -", "'Cube' has productions, and the step names none"},
        {"in Cube 0 9 Cube 0", "production 0 of 'Cube' has no child 9 (it has 9)"},
        {"in Cube 0 2 Orb 0", "child 2 of production 0 of 'Cube' is 'Cube', not 'Orb'"},
        {"in Cube 0 8 Orb 1", "'Orb' has no production 1"},
        // Some 700 levels below the first key: the flight between them has no numbers.
        {"in Cube 0" + Repeated(" 0 Cube 0", 700),
         "lies too many levels above or below the key before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The first key fits; the second, on line 6, does not.
        const bool first = c.line.find(' ', 3) == c.line.rfind(' ');
        const PathFile file = Parse(Header + (first ? "" : good) +
                                    "key 3 at 0.5 0.5 0.5 turn 1 0 0 0 " + c.line + "\n");
        CameraPath path(world->World(), names);
        try {
            path.Load(file, "p.path");
            ADD_FAILURE() << "accepted";
        } catch (const PathFile::ParseException& error) {
            EXPECT_EQ(error.Line(), first ? 5 : 6);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    CameraPath path(world->World(), names);
    path.Load(Parse(Header + good), "p.path");
    ASSERT_EQ(path.Keys().size(), 1u);
    EXPECT_EQ(path.FileKeys()[0].steps,
              (std::vector<PathFile::Step>{{"Cube", 0, 8}, {"Orb", 0, -1}}));
}

TEST(PathFileTest, WritingReplacesTheFileWhole) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "PathFileTest-writing";
    // Entries left by an earlier run would upset the count of files below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "keys.path";
    PathFile path;
    path.worldName = "w.tsy";
    // The first write has no keys and the second has one, so the comparison after them shows which
    // content the file ends up with.
    path.Write(file);
    path.keys.push_back({});
    path.keys.back().steps = {{"Cube", 0, -1}};
    path.Write(file);
    EXPECT_EQ(PathFile::Read(file).keys, path.keys);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_THROW(path.Write(folder / "missing" / "keys.path"), SafeFileWriter::WriteException);
    EXPECT_THROW(PathFile::Read(folder / "none.path"), GeneralException);
    std::filesystem::remove_all(folder);
}

}  // namespace
