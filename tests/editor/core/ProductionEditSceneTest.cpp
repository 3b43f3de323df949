#include "editor/core/ProductionEditScene.h"

#include "foundation/Thread.h"
#include "rendering/GraphicsContext.h"
#include "tests/editor/core/SceneFixture.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace {

using Colour = std::array<float, 4>;
const Colour red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1},
    magenta{1, 0, 1, 1};

// What a frame holds, counted the way a person would check a picture.
struct FrameSummary {
    std::uint32_t matrices = 0;
    int meshes = 0;
    int wireMeshes = 0;
    // Line items by colour and width.
    std::map<std::pair<Colour, float>, int> lines;
    // Magenta line items per matrix.
    std::map<std::uint32_t, int> magentaByMatrix;
};

FrameSummary Summarise(GraphicsFrame& frame) {
    FrameSummary summary;
    summary.matrices = frame.MatrixCount();
    for (const DrawItem* item : frame.OrderedItems()) {
        if (item->kind == DrawItem::meshKind) {
            ++(item->asLines ? summary.wireMeshes : summary.meshes);
            continue;
        }
        EXPECT_FALSE(item->lighting);
        EXPECT_EQ(item->alpha, 1.0f);
        ++summary.lines[{item->material->ambient, item->lineWidth}];
        if (item->material->ambient == magenta) {
            ++summary.magentaByMatrix[item->matrixIndex];
        }
    }
    return summary;
}

// Lines of a box in normal colours: red, green and blue axis edges of width 2, nine white
// edges of width 1.5.
std::map<std::pair<Colour, float>, int> NormalBoxes(int boxes) {
    return {{{red, 2.0f}, boxes},
            {{green, 2.0f}, boxes},
            {{blue, 2.0f}, boxes},
            {{white, 1.5f}, 9 * boxes}};
}

class ProductionEditSceneTest : public SceneFixture {
protected:
    // Counts the scene's notices.
    void Listen() {
        changedListener.emplace(scene->Changed(), [this] { ++changes; });
        selectionListener.emplace(scene->SelectionChanged(), [this] { ++selectionChanges; });
    }

    void PickAlongZ(float x, float y) { scene->Pick({x, y, 2.0f, 1.0f}, {x, y, 1.0f, 1.0f}); }

    std::optional<ProductionEditScene::Notice> changedListener;
    std::optional<ProductionEditScene::Notice> selectionListener;
    int changes = 0;
    int selectionChanges = 0;
};

TEST_F(ProductionEditSceneTest, FrameContentsFollowModeAndBoxes) {
    using Mode = ProductionEditScene::PreviewMode;
    struct Case {
        Mode mode;
        bool boxes;
        std::uint32_t matrices;
        int meshes;
        int wireMeshes;
        int boxesDrawn;
    };
    // Two children with models of two meshes each. A drawn model takes the child's matrix
    // and a matrix of its own.
    const Case cases[] = {
        {Mode::Approximations, true, 1 + 2 + 4, 4, 0, 3},
        {Mode::Wireframe, true, 1 + 2 + 4, 0, 4, 3},
        {Mode::None, true, 1 + 2, 0, 0, 3},
        {Mode::Approximations, false, 1 + 4, 4, 0, 1},
        {Mode::None, false, 1, 0, 0, 1},
    };
    GiveChildAModel(2);
    AddChild(At(0.3f, 0.3f, 0.3f, 0.4f));
    AddChild(At(0.7f, 0.7f, 0.7f, 0.4f));
    OpenScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << static_cast<int>(c.mode) << " boxes " << c.boxes);
        scene->SetMode(c.mode);
        scene->SetBoundingBoxes(c.boxes);
        GraphicsFrame& frame = scene->Frame();
        EXPECT_EQ(frame.ClearColour(), (std::array<float, 3>{0.6f, 0.6f, 0.6f}));
        const FrameSummary summary = Summarise(frame);
        EXPECT_EQ(summary.matrices, c.matrices);
        EXPECT_EQ(summary.meshes, c.meshes);
        EXPECT_EQ(summary.wireMeshes, c.wireMeshes);
        EXPECT_EQ(summary.lines, NormalBoxes(c.boxesDrawn));
    }
}

TEST_F(ProductionEditSceneTest, OnlyTheSelectedChildsBoxIsMagenta) {
    AddChild(At(0.3f, 0.3f, 0.3f, 0.4f));
    AddChild(At(0.7f, 0.7f, 0.7f, 0.4f));
    OpenScene().Select(1);
    GraphicsFrame& frame = scene->Frame();
    const FrameSummary summary = Summarise(frame);
    auto expected = NormalBoxes(2);
    expected[{magenta, 2.0f}] = 3;
    expected[{magenta, 1.5f}] = 9;
    EXPECT_EQ(summary.lines, expected);
    ASSERT_EQ(summary.magentaByMatrix.size(), 1u);
    EXPECT_EQ(frame.GetMatrix(summary.magentaByMatrix.begin()->first),
              production->EngineProduction()->Children()[1].matrix);
}

// The frame is sized from the production, so no box or model of a large production is lost.
TEST_F(ProductionEditSceneTest, HundredChildrenKeepAllTheirBoxesAndModels) {
    GiveChildAModel(2);
    for (int i = 0; i < 100; ++i) {
        AddChild(At(0.5f, 0.5f, 0.5f, 0.1f));
    }
    OpenScene().Select(99);
    GraphicsFrame& frame = scene->Frame();
    EXPECT_EQ(frame.DroppedItems(), 0u);
    EXPECT_EQ(frame.DroppedMatrices(), 0u);
    const FrameSummary summary = Summarise(frame);
    EXPECT_EQ(summary.meshes, 200);
    int lines = 0;
    for (const auto& [key, count] : summary.lines) {
        lines += count;
    }
    EXPECT_EQ(lines, 12 * 101);
    EXPECT_EQ(summary.magentaByMatrix.size(), 1u);
}

// A drawing action that adds more than its model says still has every item in the frame.
TEST_F(ProductionEditSceneTest, ActionsAddingMoreThanTheirModelAreNotCut) {
    AddChild();
    static const Model::Mesh mesh;
    child->EngineSymbol()->SetDrawAction(
        [](GraphicsFrame* frame, const Matrix4* matrix, float, int, bool) {
            DrawItem item;
            item.mesh = &mesh;
            item.matrixIndex = frame->AddMatrix(*matrix);
            for (int i = 0; i < 50; ++i) {
                frame->AddDrawItem(item);
            }
        });
    OpenScene();
    GraphicsFrame& frame = scene->Frame();
    EXPECT_EQ(frame.DroppedItems(), 0u);
    EXPECT_EQ(Summarise(frame).meshes, 50);
}

TEST_F(ProductionEditSceneTest, PickSelectsAlternatesAndClears) {
    // Two children on the line x = y = 0.5 and one that only the first covers at (0.3, 0.3).
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    AddChild(At(0.5f, 0.5f, 0.6f, 0.3f));
    OpenScene();
    Listen();
    struct Step {
        float x, y;
        int selected;
        int selectionChanges;
        int changes;
    };
    const Step steps[] = {
        {0.1f, 0.1f, -1, 0, 0},  // empty line, nothing selected: no notice, no rebuild
        {0.5f, 0.5f, 0, 1, 1},
        {0.5f, 0.5f, 1, 2, 2},
        {0.5f, 0.5f, 0, 3, 3},
        // Only the selected child lies on this line: picking it again clears the selection.
        {0.3f, 0.3f, -1, 4, 4},
        {0.3f, 0.3f, 0, 5, 5},
        {0.3f, 0.3f, -1, 6, 6},
    };
    for (const Step& step : steps) {
        PickAlongZ(step.x, step.y);
        EXPECT_EQ(scene->Selected(), step.selected) << step.x;
        EXPECT_EQ(selectionChanges, step.selectionChanges) << step.x;
        EXPECT_EQ(changes, step.changes) << step.x;
    }
}

TEST_F(ProductionEditSceneTest, PickReachesOnlyInFrontOfTheEye) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    OpenScene();
    scene->Pick({0.5f, 0.5f, 2.0f, 1.0f}, {0.5f, 0.5f, 3.0f, 1.0f});
    EXPECT_EQ(scene->Selected(), -1) << "the child lies behind the eye";
    scene->Pick({0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 3.0f, 1.0f});
    EXPECT_EQ(scene->Selected(), 0) << "an eye inside the child sees it";
}

TEST_F(ProductionEditSceneTest, OptionsRebuildOnlyWhenTheyChange) {
    AddChild();
    OpenScene();
    Listen();
    scene->SetMode(ProductionEditScene::PreviewMode::Approximations);
    scene->SetBoundingBoxes(true);
    EXPECT_EQ(changes, 0);
    scene->SetMode(ProductionEditScene::PreviewMode::None);
    scene->SetBoundingBoxes(false);
    EXPECT_EQ(changes, 2);
    scene->Select(-1);
    EXPECT_EQ(selectionChanges, 0);
    EXPECT_EQ(changes, 3) << "Select rebuilds in any case";
}

TEST_F(ProductionEditSceneTest, RebuildsOnChangesOfItsOwnProductionOnly) {
    AddChild();
    ToolProduction* other = world.CreateProduction(child, NoFade);
    OpenScene();
    Listen();
    world.AddChild(other, parent);
    world.SetChildTransform(other, 0, At(0.4f, 0.4f, 0.4f, 0.2f));
    EXPECT_EQ(changes, 0);
    world.AddChild(production, child);
    world.SetChildTransform(production, 1, At(0.4f, 0.4f, 0.4f, 0.2f));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Summarise(scene->Frame()).lines, NormalBoxes(3));
}

// Stands in for a view's context: takes the frame's render lock as a real hand-over does and
// gives it back when the test says the frame has been drawn.
class HoldingContext : public GraphicsContext {
public:
    void RenderFrame(GraphicsFrame* frame, const Matrix4& projection) override {
        frame->RenderLock().Lock();
        frames.push_back(frame);
        projections.push_back(projection);
    }
    void EmptyHook() override {}
    int GetWidth() const override { return 1; }
    int GetHeight() const override { return 1; }
    void ResizeViewport(int, int) override {}

    std::vector<GraphicsFrame*> frames;
    std::vector<Matrix4> projections;
};

// A frame still being drawn survives the next rebuild, and the rebuild after that waits for
// it instead of freeing it under the render thread.
TEST_F(ProductionEditSceneTest, FrameBeingDrawnIsKeptUntilDrawn) {
    AddChild();
    OpenScene();
    HoldingContext context;
    const Matrix4 projection = Matrix4::UniformScale(2.0f);
    scene->Draw(context, projection);
    ASSERT_EQ(context.frames.size(), 1u);
    EXPECT_EQ(context.frames[0], &scene->Frame());
    EXPECT_EQ(context.projections[0], projection);

    scene->Rebuild();
    EXPECT_NE(&scene->Frame(), context.frames[0]);
    EXPECT_EQ(context.frames[0]->ItemCount(), 24u) << "the drawn frame is still whole";

    std::atomic<bool> drawn = false;
    Thread renderThread("renderThread", [&] {
        drawn = true;
        context.frames[0]->RenderLock().Unlock();
    });
    scene->Rebuild();
    EXPECT_TRUE(drawn);
    renderThread.Join();
}

}  // namespace
