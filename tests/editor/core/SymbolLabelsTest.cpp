/*
 * Checks the texts that describe a symbol's model, its threshold and the reasons why models did
 * not load. The label tests work on plain strings and a symbol outside any world. The last test
 * loads files through the fixture's resources, so the reasons it looks for come from real
 * failures.
 */
#include "editor/core/SymbolLabels.h"

#include "tests/world/ModelFixture.h"
#include "world/ToolSymbol.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

namespace {

// A path ending in a slash has an empty last component, which shows as a dot; the root alone shows
// as itself.
TEST(SymbolLabelsTest, PathLeafIsTheLastComponent) {
    const struct {
        const char* path;
        const char* leaf;
    } cases[] = {
        {"/worlds/models/cube.obj", "cube.obj"},
        {"cube.obj", "cube.obj"},
        {"models/cube.obj", "cube.obj"},
        {"/worlds/models/", "."},
        {"models//", "."},
        {"/", "/"},
        {"..", ".."},
        {"/worlds/a b&c.obj", "a b&c.obj"},
        // Backslashes are part of a file name on this platform.
        {"C:\\worlds\\cube.obj", "C:\\worlds\\cube.obj"},
    };
    for (const auto& [path, leaf] : cases) {
        EXPECT_EQ(SymbolLabels::PathLeaf(path), leaf) << path;
    }
}

TEST(SymbolLabelsTest, SymbolShowsItsModelLeafOrNothingAndItsThreshold) {
    ToolSymbol symbol("Cube");
    EXPECT_EQ(SymbolLabels::Model(symbol), "[Nothing]");
    EXPECT_EQ(SymbolLabels::Threshold(symbol), "0.02");

    // The label is taken from the path, so it appears even though the model pointer is null.
    symbol.SetModel(nullptr, "/worlds/models/cube.obj");
    // The text has six significant digits, so 0.1234567 shows as 0.123457.
    symbol.EngineSymbol()->SetThreshold(0.1234567f);
    EXPECT_EQ(SymbolLabels::Model(symbol), "cube.obj");
    EXPECT_EQ(SymbolLabels::Threshold(symbol), "0.123457");

    symbol.ClearModel();
    EXPECT_EQ(SymbolLabels::Model(symbol), "[Nothing]");
}

}  // namespace

namespace {

class ModelProblemTest : public ModelFixture {};

// What the panel, the production editor and the preview say about models that do not load.
TEST_F(ModelProblemTest, ModelsThatDoNotLoadAreNamedWithTheirReasonOnce) {
    ToolWorldDefinition world(&resources);
    WriteColours();
    ToolSymbol* good = world.AddSymbol("Good");
    world.SetModel(good, Write("good.obj", TriangleModel(1)));
    ToolSymbol* empty = world.AddSymbol("Empty");
    // This file can be read but holds no object, so its reason has to differ from that of the
    // missing file.
    world.SetModel(empty, Write("empty.obj", "# no object\n"));
    ToolSymbol* missing = world.AddSymbol("Missing");
    world.SetModel(missing, directory / "missing.obj");
    const ToolSymbol* none = world.AddSymbol("None");

    EXPECT_EQ(SymbolLabels::ModelProblem(*good), "");
    // A symbol that was never given a model has no problem to report, just like one whose model
    // loaded.
    EXPECT_EQ(SymbolLabels::ModelProblem(*none), "");
    EXPECT_EQ(SymbolLabels::ModelProblem(*missing),
              "Cannot load missing.obj: the file is missing or cannot be read");
    const std::string emptyProblem = SymbolLabels::ModelProblem(*empty);
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix
    // and leaves the rest of the wording open.
    EXPECT_EQ(emptyProblem.rfind("Cannot load empty.obj: ", 0), 0u) << emptyProblem;
    EXPECT_NE(emptyProblem.find("no object"), std::string::npos) << emptyProblem;

    EXPECT_EQ(SymbolLabels::MissingModelsLine({good, none, good}), "");
    // Missing is passed twice and named once; Good, between them, is left out.
    EXPECT_EQ(SymbolLabels::MissingModelsLine({missing, good, missing}),
              "Drawn without their models: Missing (missing.obj: the file is missing or cannot be "
              "read)");

    const std::string all = SymbolLabels::ModelProblems(world);
    // A heading takes the first line, so the first entry must begin right after the first newline,
    // and Empty sorts before Missing.
    EXPECT_EQ(all.find("Empty: "), all.find('\n') + 1) << "one line each, in name order: " << all;
    // The leading newline shows that the entry starts a line of its own. This list gives the full
    // path where the texts above give the leaf.
    EXPECT_NE(all.find("\nMissing: " + (directory / "missing.obj").string() +
                       ": the file is missing or cannot be read"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("Good"), std::string::npos);
}

}  // namespace
