/*
 * Runs edits through an EditHistory and checks that undo and redo bring the world back to the very
 * state it had before or after them. States are compared as the strings State builds, so a test
 * needs no knowledge of which fields an edit touches. The fixture fills a small world directly,
 * and its history starts with no steps. One test takes a table of edits there and back, others
 * cover gestures, the save point, the step limit and change notices, and the last plays random
 * edits against a recorded list of states.
 */
#include "editor/core/EditHistory.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Where the bytes are imagined to go: model paths are stored relative to it.
const std::filesystem::path worldFile = "/worlds/world.tsy";

Transform At(float x, float y, float z, float scale) {
    Transform transform;
    transform.translation = {x, y, z};
    transform.scale = scale;
    return transform;
}

// What undo must bring back: the bytes the world would write, and the order of each symbol's
// own productions, which the file does not show but the explorer's choices depend on.
std::string State(const ToolWorldDefinition& world) {
    const std::vector<char> bytes = world.FileBytes(worldFile);
    // Built from the iterator range, so zero bytes in the file image stay in the string and take
    // part in the comparison.
    std::string state(bytes.begin(), bytes.end());
    for (const auto& symbol : world.Symbols()) {
        for (const Production* own : symbol->EngineSymbol()->OwnProductions()) {
            state += world.DescribeProduction(own) + ";";
        }
    }
    return state;
}

// A world with a bit of everything: symbols A (with a model), B, C and the spare D; the
// productions A -> B C and B -> C, and A -> A with a fade.
class EditHistoryTest : public testing::Test {
protected:
    EditHistoryTest() {
        // These calls go to the world itself, not through the history, so they are no undo steps;
        // a test that starts with CanUndo() false relies on that.
        world.SetModel(a, "/worlds/models/a.obj");
        world.AddChild(ab, b);
        world.AddChild(ab, c);
        world.SetChildTransform(ab, 1, At(0.25f, 0.5f, 0.75f, 0.25f));
        world.AddChild(bc, c);
        world.AddChild(aa, a);
    }

    // Found afresh: an undone removal puts a new object in the old place.
    ToolSymbol* S(const std::string& name) const { return world.FindSymbol(name); }
    // The index must exist. The edit table needs production 0 to have at least two children,
    // because one case duplicates its child 1.
    ToolProduction* P(std::size_t index) const { return world.Productions()[index].get(); }

    // Members are initialised in the order they are declared: the world has to come before the
    // symbols made in it, the symbols before the productions that use them, and all of them before
    // the constructor body adds children.
    ToolWorldDefinition world{nullptr};
    ToolSymbol* a = world.AddSymbol("A");
    ToolSymbol* b = world.AddSymbol("B");
    ToolSymbol* c = world.AddSymbol("C");
    ToolSymbol* d = world.AddSymbol("D");
    ToolProduction* ab = world.CreateProduction(a, NoFade);
    ToolProduction* bc = world.CreateProduction(b, FadeIn);
    ToolProduction* aa = world.CreateProduction(a, FadeOut);
    EditHistory history{world};
};

TEST_F(EditHistoryTest, EveryOperationUndoesAndRedoesToTheExactWorld) {
    const struct {
        const char* name;
        std::function<void(EditHistory&)> edit;
    } cases[] = {
        {EditHistory::addSymbolStep, [](EditHistory& h) { h.AddSymbol("E"); }},
        {EditHistory::removeSymbolStep, [this](EditHistory& h) { h.RemoveSymbol(S("D")); }},
        {EditHistory::removeSymbolStep,
         [this](EditHistory& h) {
             // Three steps in one case: the removal comes last and gives the undo name, and
             // undoing everything must also bring back the threshold and model set before it.
             h.SetThreshold(S("D"), 0.5f);
             h.SetModel(S("D"), "/elsewhere/d.obj");
             h.RemoveSymbol(S("D"));
         }},
        {EditHistory::setModelStep,
         [this](EditHistory& h) { h.SetModel(S("A"), "/worlds/other.obj"); }},
        {EditHistory::setModelStep,
         [this](EditHistory& h) { h.SetModel(S("B"), "/worlds/b.obj"); }},
        {EditHistory::clearModelStep, [this](EditHistory& h) { h.ClearModel(S("A")); }},
        {EditHistory::setThresholdStep, [this](EditHistory& h) { h.SetThreshold(S("C"), 0.125f); }},
        {EditHistory::addProductionStep,
         [this](EditHistory& h) { h.CreateProduction(S("B"), NoFade); }},
        {EditHistory::removeProductionStep, [this](EditHistory& h) { h.RemoveProduction(P(0)); }},
        {EditHistory::removeProductionStep, [this](EditHistory& h) { h.RemoveProduction(P(1)); }},
        {EditHistory::setFadeStep, [this](EditHistory& h) { h.SetFade(P(2), FadeInAndOut); }},
        {EditHistory::addChildStep, [this](EditHistory& h) { h.AddChild(P(1), S("D")); }},
        {EditHistory::duplicateChildStep, [this](EditHistory& h) { h.DuplicateChild(P(0), 1); }},
        {EditHistory::removeChildStep, [this](EditHistory& h) { h.RemoveChild(P(0), 0); }},
        {EditHistory::removeChildStep, [this](EditHistory& h) { h.RemoveChild(P(1), 0); }},
        {"Move Child",
         [this](EditHistory& h) {
             // The step's name is passed in by the caller here, and UndoName() must return that
             // same text.
             h.SetChildTransform(P(0), 0, At(0.3f, 0.5f, 0.5f, 0.5f), "Move Child");
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string before = State(world);
        test.edit(history);
        const std::string after = State(world);
        // An edit that changed nothing would pass the round trip without testing anything.
        EXPECT_NE(after, before);
        EXPECT_EQ(history.UndoName(), test.name);
        while (history.CanUndo()) {
            history.Undo();
        }
        EXPECT_EQ(State(world), before);
        while (history.CanRedo()) {
            history.Redo();
        }
        EXPECT_EQ(State(world), after);
        // This second pass undoes steps that have been redone, so it also covers objects that redo
        // created or replaced. It leaves the world as the next case expects it, which is why a
        // mismatch below ends the test.
        while (history.CanUndo()) {
            history.Undo();
        }
        ASSERT_EQ(State(world), before);
    }
}

TEST_F(EditHistoryTest, AGestureIsOneStepAndATypedChangeAnother) {
    const std::string before = State(world);
    history.BeginGesture();
    for (int i = 1; i <= 5; ++i) {
        // x runs from 0.51 to 0.55 in five calls, which together count as one step because they
        // lie between BeginGesture and EndGesture.
        history.SetChildTransform(ab, 0, At(0.5f + 0.01f * i, 0.5f, 0.5f, 0.5f), "Move Child");
    }
    history.EndGesture();
    const std::string dragged = State(world);
    // Made after the gesture has ended, so it is a second step although its name and child are the
    // same.
    history.SetChildTransform(ab, 0, At(0.6f, 0.5f, 0.5f, 0.5f), "Move Child");
    EXPECT_EQ(history.Size(), 2u);
    history.Undo();
    EXPECT_EQ(State(world), dragged);
    history.Undo();
    EXPECT_EQ(State(world), before);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.RedoName(), "Move Child");
}

TEST_F(EditHistoryTest, ModifiedFollowsTheSavePoint) {
    EXPECT_FALSE(history.IsModified());
    history.SetThreshold(a, 0.5f);
    EXPECT_TRUE(history.IsModified());
    history.Undo();
    EXPECT_FALSE(history.IsModified()) << "undone back to the opened world";
    history.Redo();
    history.SetThreshold(a, 0.25f);
    history.MarkSaved();
    EXPECT_FALSE(history.IsModified());
    history.Undo();
    EXPECT_TRUE(history.IsModified());
    history.Redo();
    EXPECT_FALSE(history.IsModified());
    history.Undo();
    // The saved state was two steps in, with a at 0.25. After one undo this new edit takes the
    // place of the step that led there, so undoing it returns to a at 0.5, not to the saved state.
    history.SetThreshold(b, 0.75f);
    EXPECT_TRUE(history.IsModified());
    history.Undo();
    EXPECT_TRUE(history.IsModified()) << "the saved state can no longer be reached";
    history.MarkSaved();
    history.MarkModified();
    EXPECT_TRUE(history.IsModified());
}

TEST_F(EditHistoryTest, TheBoundDropsTheOldestSteps) {
    // Five edits set 0.1 to 0.5 with room for three steps. The first two are dropped, so undoing
    // the remaining three stops at 0.2 instead of the starting value.
    EditHistory bounded(world, 3);
    bounded.MarkSaved();
    const std::string start = State(world);
    for (int i = 1; i <= 5; ++i) {
        bounded.SetThreshold(a, 0.1f * static_cast<float>(i));
    }
    EXPECT_EQ(bounded.Size(), 3u);
    while (bounded.CanUndo()) {
        bounded.Undo();
    }
    EXPECT_FLOAT_EQ(a->EngineSymbol()->Threshold(), 0.2f);
    EXPECT_NE(State(world), start);
    EXPECT_TRUE(bounded.IsModified()) << "the save point went with the dropped steps";
    EXPECT_EQ(history.Size(), 0u);
}

TEST_F(EditHistoryTest, NamesAndEnablingWithNothingToDo) {
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoName(), "");
    // With no steps, undo and redo must do nothing.
    history.Undo();
    history.Redo();
    EXPECT_EQ(history.Size(), 0u);
    int notices = 0;
    // Registered after the empty undo and redo, so the count covers one notice each for the edit,
    // its undo and its redo.
    EditHistory::Notice counting(history.Changed(), [&] { ++notices; });
    history.AddChild(bc, a);
    history.Undo();
    history.Redo();
    EXPECT_EQ(notices, 3);
}

// Random edits, undos and redos against a plain record of the states the world went through.
TEST_F(EditHistoryTest, RandomSequenceMatchesTheRecordedStates) {
    // Hides the fixture's history. Its limit is far above the 3000 rounds, so no step is dropped
    // and the starting state stays reachable.
    EditHistory history(world, 100000);
    // The fixed seed gives the same generator sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(2024);
    std::vector<std::string> states{State(world)};
    // Index in states of the world's current state; entries after it are the ones redo can reach.
    std::size_t position = 0;
    int names = 0;
    const auto pick = [&](std::size_t count) {
        // The count must not be zero, as count - 1 would wrap around. The callers check for
        // productions and children first, and the last symbol is never removed.
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int round = 0; round < 3000; ++round) {
        const auto& symbols = world.Symbols();
        const auto& productions = world.Productions();
        // Pointers are fetched anew each round, since an undo or redo may have replaced the
        // objects.
        ToolSymbol* symbol = symbols[pick(symbols.size())].get();
        ToolProduction* production =
            productions.empty() ? nullptr : productions[pick(productions.size())].get();
        const int children = production ? static_cast<int>(production->Transforms().size()) : 0;
        const std::size_t choice = pick(12);
        if (choice == 0 && history.CanUndo()) {
            history.Undo();
            ASSERT_EQ(State(world), states[--position]) << "round " << round;
            continue;
        }
        if (choice == 1 && history.CanRedo()) {
            history.Redo();
            ASSERT_EQ(State(world), states[++position]) << "round " << round;
            continue;
        }
        const Symbol* engine = symbol->EngineSymbol();
        if (choice == 2) {
            history.AddSymbol("S" + std::to_string(names++));
        } else if (choice == 3 && engine->OwnProductionSet().empty() &&
                   engine->ReferencingProductionSet().empty() && symbols.size() > 1) {
            // Only a symbol that has no productions and appears in none is removed, and one symbol
            // is left over for the next pick.
            history.RemoveSymbol(symbol);
        } else if (choice == 4) {
            history.SetThreshold(symbol, static_cast<float>(pick(100)) / 64.0f);
        } else if (choice == 5) {
            history.SetModel(symbol, "/worlds/m" + std::to_string(pick(3)) + ".obj");
        } else if (choice == 6) {
            history.CreateProduction(symbol, static_cast<FadeType>(pick(4)));
        } else if (choice == 7 && production) {
            history.RemoveProduction(production);
        } else if (choice == 8 && production) {
            history.AddChild(production, symbol);
        } else if (choice == 9 && children > 0) {
            history.RemoveChild(production, static_cast<int>(pick(children)));
        } else if (choice == 10 && children > 0) {
            history.SetChildTransform(
                production, static_cast<int>(pick(children)),
                At(0.25f + static_cast<float>(pick(8)) / 16.0f, 0.5f, 0.5f, 0.25f), "Move Child");
        } else if (choice == 11 && production) {
            history.SetFade(production, static_cast<FadeType>(pick(4)));
        } else {
            continue;
        }
        // Forgets the states that could have been redone, then adds the new one. With nine states
        // and position 4, position becomes 5, entries 0 to 4 stay and the new state gets index 5.
        // Each edit must therefore be exactly one step, even if it sets the value already there.
        states.resize(++position);
        states.push_back(State(world));
    }
    while (history.CanUndo()) {
        history.Undo();
        ASSERT_EQ(State(world), states[--position]);
    }
    // Running out of undo steps exactly at the first state shows that the history held as many
    // steps as the record.
    EXPECT_EQ(position, 0u);
}

}  // namespace
