#include "world/ToolSymbol.h"

#include "rendering/GraphicsFrame.h"
#include "tests/world/ModelFixture.h"
#include "world/ToolWorldDefinition.h"

namespace {

class ToolSymbolTest : public ModelFixture {
protected:
    // The number of draw items one draw of the symbol adds to a fresh frame, once its model
    // is in: drawing does not wait for it.
    static std::uint32_t ItemsDrawn(const ToolSymbol& symbol) {
        if (const ToolSymbol::ModelInfo* model = symbol.GetModelInfo()) {
            model->model.Get();
        }
        GraphicsFrame frame(16, 16);
        const Matrix4 modelView = Matrix4::Identity();
        symbol.EngineSymbol()->Draw(&frame, &modelView, 1.0f, 0, false);
        return frame.ItemCount();
    }
};

TEST_F(ToolSymbolTest, ModelIsDrawnOnceLoadedAndReplacedBySetModel) {
    WriteColours();
    const std::string one = Write("one.obj", TriangleModel(1));
    const std::string two = Write("two.obj", TriangleModel(2));
    ToolSymbol symbol("S");
    symbol.SetModel(&resources, one);
    EXPECT_EQ(ItemsDrawn(symbol), 1u);
    symbol.SetModel(&resources, two);
    EXPECT_EQ(symbol.GetModelInfo()->path, two);
    // Two, not three: the new model takes the place of the old one.
    EXPECT_EQ(ItemsDrawn(symbol), 2u);
    symbol.ClearModel();
    EXPECT_FALSE(symbol.EngineSymbol()->GetDrawAction());
    EXPECT_EQ(ItemsDrawn(symbol), 0u);
}

// Whatever a model takes to load, a frame is not held up: the symbol draws nothing meanwhile,
// and its extent is not known yet.
TEST_F(ToolSymbolTest, AModelStillLoadingDrawsNothingAndIsDrawnOnceIn) {
    WriteColours();
    const std::string model = Write("held.obj", TriangleModel(1));
    FetcherHeldBack held(directory / "blocker.bin");
    ASSERT_TRUE(held.Holding());
    ToolSymbol symbol("S");
    symbol.SetModel(held.Resources(), model);

    GraphicsFrame frame(16, 16);
    const Matrix4 modelView = Matrix4::Identity();
    symbol.EngineSymbol()->Draw(&frame, &modelView, 1.0f, 0, false);
    EXPECT_EQ(frame.ItemCount(), 0u);
    EXPECT_FALSE(symbol.DrawExtent());
    EXPECT_FALSE(symbol.GetModelInfo()->model.IsReady());

    held.Release();
    EXPECT_EQ(ItemsDrawn(symbol), 1u);
    EXPECT_TRUE(symbol.DrawExtent());
}

TEST_F(ToolSymbolTest, ModelThatFailsToLoadDrawsNothing) {
    ToolSymbol symbol("S");
    symbol.SetModel(&resources, directory / "missing.obj");
    // The model info stays even though loading failed; drawing merely adds nothing.
    ASSERT_NE(symbol.GetModelInfo(), nullptr);
    EXPECT_EQ(ItemsDrawn(symbol), 0u);
}

TEST_F(ToolSymbolTest, WorldFileModelsLoadBesideTheFile) {
    WriteColours("models/");
    Write("models/s.obj", TriangleModel(2));
    {
        // This world ends with the block, so the symbol drawn below is one rebuilt from the saved
        // file.
        ToolWorldDefinition world(&resources);
        ToolSymbol* symbol = world.AddSymbol("S");
        world.SetModel(symbol, directory / "models" / "s.obj");
        world.Save(directory / "world.tsy");
    }
    ToolWorldDefinition loaded(&resources, directory / "world.tsy");
    EXPECT_EQ(ItemsDrawn(*loaded.Symbols()[0]), 2u);
}

}  // namespace
