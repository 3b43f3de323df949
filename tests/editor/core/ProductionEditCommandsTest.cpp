/*
 * Drives ProductionEditCommands against a real world, production and scene, and reads the results
 * back from the stored child transforms. A command acts on the child selected in the scene. Typed
 * texts are either refused with a message and caption, leaving the child as it was, or accepted
 * and fitted so that the child stays inside the unit cube. When a child is removed, the world's
 * notice reaches the fixture's listener, which asks the commands to move the selection along. The
 * scene has to be opened before the commands, and the commands before the listener.
 */
#include "editor/core/ProductionEditCommands.h"

#include "editor/core/NumberText.h"
#include "tests/editor/core/SceneFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using Commands = ProductionEditCommands;

// Fitting may stop slightly short of the exact limit, so fitted values are compared this loosely.
// Separate upper bounds check that they don't pass the limit.
constexpr float fitTolerance = 1e-4f;

// Covers the rotation as well, which the scale test doesn't compare with anything and where a NaN
// would otherwise go unnoticed.
bool HasNaN(const Transform& transform) {
    bool nan = std::isnan(transform.scale);
    for (const float value : transform.translation) {
        nan = nan || std::isnan(value);
    }
    for (const float value : transform.rotation) {
        nan = nan || std::isnan(value);
    }
    return nan;
}

// The scene and the commands of an open editor; the test's child-removed listener stands in
// for the dialog's, which lets the selection follow.
class ProductionEditCommandsTest : public SceneFixture {
protected:
    // The commands take the scene by reference and the listener calls the commands, hence this
    // order.
    Commands& Open() {
        OpenScene();
        commands.emplace(world, *production, *scene);
        removedListener.emplace(world.ChildRemoved(), [this](const ToolProduction* p, int) {
            // The notice names the production that lost a child; a removal elsewhere must not move
            // this selection.
            if (p == production) {
                shownSelection = commands->FollowChildRemoval();
            }
        });
        return *commands;
    }

    int ChildCount() const { return static_cast<int>(production->Transforms().size()); }

    std::optional<Commands> commands;
    // Declared after the commands so that it is destroyed first: its callback dereferences them.
    std::optional<ToolWorldDefinition::ChildNotice> removedListener;
    int shownSelection = ProductionEditScene::noSelection;
};

// The index stays the same unless it now lies past the end, when it becomes the last one. With
// index 2 selected and 2 children left, the result is 1. No selection stays no selection.
TEST(ProductionEditCommandsRule, SelectionAfterRemoval) {
    struct Case {
        int selected;
        int childrenLeft;
        int expected;
    };
    const Case cases[] = {
        {0, 2, 0},   // the first of three: the second moves into its place
        {1, 2, 1},   // the middle one: the last moves into its place
        {2, 2, 1},   // the last: the one before it
        {0, 0, -1},  // the only one: nothing is left to select
        {-1, 2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Commands::SelectionAfterRemoval(c.selected, c.childrenLeft), c.expected)
            << "selected " << c.selected << ", " << c.childrenLeft << " left";
    }
}

TEST_F(ProductionEditCommandsTest, RemovingTheSelectedChildSelectsTheOneInItsPlace) {
    struct Case {
        int children;
        int removed;
        int expectedSelection;
        // The translation x of the child selected afterwards.
        float expectedX;
    };
    const Case cases[] = {
        {3, 0, 0, 0.5f},
        {3, 1, 1, 0.7f},
        {3, 2, 1, 0.5f},
        {1, 0, -1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "remove " << c.removed << " of " << c.children);
        // The world and production are shared by all cases. The listener goes first, because the
        // removals below would otherwise call it after the commands are gone.
        removedListener.reset();
        commands.reset();
        scene.reset();
        while (ChildCount() > 0) {
            world.RemoveChild(production, 0);
        }
        for (int i = 0; i < c.children; ++i) {
            // The children stand at x = 0.3, 0.5 and 0.7, so the x found afterwards tells which of
            // them is selected. Removing index 0 of three, for example, leaves the one at 0.5 in
            // its place.
            AddChild(At(0.3f + 0.2f * static_cast<float>(i), 0.5f, 0.5f, 0.2f));
        }
        Open();
        scene->Select(c.removed);
        commands->RemoveSelected();
        EXPECT_EQ(ChildCount(), c.children - 1);
        EXPECT_EQ(scene->Selected(), c.expectedSelection);
        EXPECT_EQ(shownSelection, c.expectedSelection);
        EXPECT_EQ(commands->HasSelection(), c.expectedSelection >= 0);
        if (c.expectedSelection >= 0) {
            EXPECT_FLOAT_EQ(Stored(c.expectedSelection).translation[0], c.expectedX);
        }
    }
}

TEST_F(ProductionEditCommandsTest, TypedPositionIsFittedIntoTheCube) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    Open();
    scene->Select(0);
    // An empty result means the texts were accepted; otherwise it holds the error to show.
    EXPECT_FALSE(commands->SetPosition({"0.5", "0.5", "0.5"}));
    EXPECT_EQ(Stored(0).translation, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));

    // A child of scale 0.5 reaches 0.25 to each side of its centre, so x can be at most 0.75. The
    // z of 0.3 is above the lower limit of 0.25 and stays.
    EXPECT_FALSE(commands->SetPosition({"0.9", "0.5", ".3"}));
    EXPECT_NEAR(Stored(0).translation[0], 0.75f, fitTolerance);
    EXPECT_LE(Stored(0).translation[0], 0.75f);
    EXPECT_FLOAT_EQ(Stored(0).translation[1], 0.5f);
    EXPECT_NEAR(Stored(0).translation[2], 0.3f, fitTolerance);
    // The field shows the fitted position, not the 0.9 that was typed.
    EXPECT_EQ(commands->CurrentFields()->position[0], "0.75");
}

TEST_F(ProductionEditCommandsTest, FailingFieldsAreRefusedWithTheirMessage) {
    const std::vector<std::string> refused = {"-0.5", "", " 1", "1e3", "1..", ".", "0,5"};
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    Open();
    scene->Select(0);
    const Transform before = Stored(0);
    for (const std::string& text : refused) {
        SCOPED_TRACE("text '" + text + "'");
        // The bad text is tried on each axis in turn while the other two hold a valid 0.4, so one
        // wrong field must refuse the whole position.
        for (int axis = 0; axis < 3; ++axis) {
            std::array<std::string, 3> texts{"0.4", "0.4", "0.4"};
            texts[axis] = text;
            const auto error = commands->SetPosition(texts);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message, ProductionEditCommands::invalidPositionMessage);
            EXPECT_EQ(error->caption, ProductionEditCommands::invalidCaption);
        }
        const auto error = commands->SetScale(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, ProductionEditCommands::invalidScaleMessage);
        EXPECT_EQ(error->caption, ProductionEditCommands::invalidCaption);
    }
    // Decimal digits, but more than a float holds: said as such, not as a wrong text.
    const std::string tooLong = "1" + std::string(44, '0');
    const std::string tooLarge = NumberText::tooLargeMessage;
    EXPECT_EQ(commands->SetPosition({"0.4", tooLong, "0.4"})->message, tooLarge);
    EXPECT_EQ(commands->SetScale(tooLong)->message, tooLarge);
    // Catches a partial change too, such as a valid 0.4 stored before another field was refused.
    EXPECT_EQ(Stored(0), before);
}

TEST_F(ProductionEditCommandsTest, ScaleNotAboveZeroIsRefused) {
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    Open();
    scene->Select(0);
    // The last reads as 0: too small for a float.
    const std::string underflow = "0." + std::string(60, '0') + "1";
    for (const std::string& text :
         {std::string("0"), std::string("0.000"), std::string(".0"), underflow}) {
        SCOPED_TRACE(text);
        const auto error = commands->SetScale(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, ProductionEditCommands::scaleNotPositiveMessage);
        EXPECT_EQ(error->caption, ProductionEditCommands::invalidCaption);
    }
    // Above 0 but too small to draw: 1.4e-45 as a float, and just under the smallest scale.
    for (const std::string& text : {"0." + std::string(44, '0') + "1", std::string("0.00000099")}) {
        SCOPED_TRACE(text);
        const auto error = commands->SetScale(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, ProductionEditCommands::scaleTooSmallMessage);
    }
    EXPECT_EQ(Stored(0).scale, 0.5f);
    // The smallest scale is itself allowed; only values below it are refused.
    EXPECT_FALSE(commands->SetScale("0.000001"));
    EXPECT_NEAR(Stored(0).scale, 1e-6f, 5e-8f) << "to within the rounding of a scaling by a factor";
}

TEST_F(ProductionEditCommandsTest, TypedScaleIsFittedIntoTheCube) {
    struct Case {
        Transform start;
        const char* typed;
        float expected;
    };
    // The limit is twice the distance from the centre to the nearest face: a centre at x = 0.75
    // allows 0.5, and one at 0.9 allows 0.2.
    const Case cases[] = {
        {At(0.5f, 0.5f, 0.5f, 0.5f), "0.25", 0.25f},
        {At(0.5f, 0.5f, 0.5f, 0.5f), "1", 1.0f},
        // Grows only until it touches the faces.
        {At(0.5f, 0.5f, 0.5f, 0.5f), "3", 1.0f},
        {At(0.75f, 0.5f, 0.5f, 0.5f), "0.9", 0.5f},
        // A collapsed child can be given a size again.
        {At(0.5f, 0.5f, 0.5f, 0.0f), "0.4", 0.4f},
        {At(0.9f, 0.5f, 0.5f, 0.0f), "0.4", 0.2f},
    };
    AddChild();
    Open();
    scene->Select(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set through the world because the commands refuse a scale of 0, which two of the cases
        // start from.
        world.SetChildTransform(production, 0, c.start);
        EXPECT_FALSE(commands->SetScale(c.typed));
        EXPECT_NEAR(Stored(0).scale, c.expected, fitTolerance);
        EXPECT_LE(Stored(0).scale, c.expected + 1e-6f);
        EXPECT_EQ(Stored(0).translation, c.start.translation);
        // From a scale of 0 no finite factor leads to 0.4, so a plain division would leave
        // infinities or NaN behind.
        EXPECT_FALSE(HasNaN(Stored(0)));
    }
}

TEST_F(ProductionEditCommandsTest, ResetRotationTurnsBackWhereThereIsRoom) {
    // A quaternion holds the sine and cosine of half the angle, here for a turn about z with w
    // stored last.
    const float half = std::sin(0.5f * 0.7853982f);
    Transform turned = At(0.5f, 0.5f, 0.5f, 0.5f);
    turned.rotation = {0.0f, 0.0f, half, std::cos(0.5f * 0.7853982f)};
    AddChild(turned);
    // Without a selection nothing is touched.
    Open().ResetRotation();
    EXPECT_EQ(Stored(0), turned);

    scene->Select(0);
    commands->ResetRotation();
    EXPECT_NEAR(TurnDegrees(Stored(0)), 0.0, 0.01);
    EXPECT_EQ(Stored(0).translation, turned.translation);

    // A child that fills the cube at 45 degrees can turn back to square.
    Transform wide = turned;
    // At 45 degrees the square measures 0.7 times the root of 2, about 0.99, across x and y.
    // Turned back it needs only 0.7.
    wide.scale = 0.7f;
    world.SetChildTransform(production, 0, wide);
    commands->ResetRotation();
    EXPECT_NEAR(TurnDegrees(Stored(0)), 0.0, 0.01);
}

TEST_F(ProductionEditCommandsTest, DuplicateSitsOnTheOriginalAndRemovingTheFirstKeepsIt) {
    const Transform placed = At(0.3f, 0.6f, 0.4f, 0.25f);
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    AddChild(placed);
    Open();
    scene->Select(1);
    commands->DuplicateSelected();
    ASSERT_EQ(ChildCount(), 3);
    EXPECT_EQ(Stored(2), placed);
    EXPECT_EQ(commands->ChildNames(), (std::vector<std::string>{"C", "C", "C"}));
    // The copy is appended at the end and the original stays selected.
    EXPECT_EQ(scene->Selected(), 1);

    commands->RemoveSelected();
    ASSERT_EQ(ChildCount(), 2);
    // Removing the original at index 1 moves the copy from 2 to 1, where the unchanged selection
    // now finds it.
    EXPECT_EQ(Stored(1), placed);
    EXPECT_EQ(scene->Selected(), 1);
}

TEST_F(ProductionEditCommandsTest, AddedChildHasTheDefaultTransformAndIsNotSelected) {
    ToolSymbol* other = world.AddSymbol("D");
    AddChild(At(0.5f, 0.5f, 0.5f, 0.5f));
    Open();
    scene->Select(0);
    commands->AddChild(*other);
    ASSERT_EQ(ChildCount(), 2);
    // The new child gets the default transform, not that of the selected child.
    EXPECT_EQ(Stored(1), Transform{});
    EXPECT_EQ(commands->ChildName(1), "D");
    EXPECT_EQ(scene->Selected(), 0);
}

TEST_F(ProductionEditCommandsTest, FadeEntriesMatchTheStoredValues) {
    Open();
    const std::pair<const char*, FadeType> entries[] = {{"Fade In", FadeIn},
                                                        {"Fade Out", FadeOut},
                                                        {"No Fade", NoFade},
                                                        {"Fade In and Out", FadeInAndOut}};
    for (const auto& [label, value] : entries) {
        commands->SetFade(label);
        EXPECT_EQ(production->EngineProduction()->Fade(), value);
        EXPECT_EQ(commands->FadeLabel(), label);
    }
    commands->SetFade("Fade Sideways");
    // An unknown label changes nothing, so the value from the loop's last entry is still there.
    // This check depends on that order.
    EXPECT_EQ(production->EngineProduction()->Fade(), FadeInAndOut);
}

TEST_F(ProductionEditCommandsTest, FieldsShowTheSelectedChildOnly) {
    AddChild(At(0.25f, 0.1234567f, 0.5f, 0.125f));
    Open();
    // Without a selection there are no fields at all, rather than empty texts.
    EXPECT_FALSE(commands->CurrentFields());
    scene->Select(0);
    const auto fields = commands->CurrentFields();
    ASSERT_TRUE(fields);
    // The stored 0.1234567 is shown rounded to six significant digits.
    EXPECT_EQ(fields->position, (std::array<std::string, 3>{"0.25", "0.123457", "0.5"}));
    EXPECT_EQ(fields->scale, "0.125");
}

}  // namespace
