/*
 * Checks the texts shown for a symbol, its model's last path component and its threshold as a
 * short decimal, before a model is set, while one is set and after it is cleared.
 */
#include "editor/core/SymbolLabels.h"

#include "world/ToolSymbol.h"

#include <gtest/gtest.h>

namespace {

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

    // The label comes from the path, so a null model is enough here.
    symbol.SetModel(nullptr, "/worlds/models/cube.obj");
    // Six significant digits are shown: 0.1234567 is rounded to 0.123457, while 0.02 above gets no
    // trailing zeros.
    symbol.EngineSymbol()->SetThreshold(0.1234567f);
    EXPECT_EQ(SymbolLabels::Model(symbol), "cube.obj");
    EXPECT_EQ(SymbolLabels::Threshold(symbol), "0.123457");

    symbol.ClearModel();
    EXPECT_EQ(SymbolLabels::Model(symbol), "[Nothing]");
}

}  // namespace
