/*
 * Drives the editable world through its operations and checks three things that must agree: the
 * tool objects, the engine world behind World(), and the notices sent to listeners. NoticeLog
 * turns notices into text so that their kind, order and content can be compared in one step. Other
 * tests look at the world from inside a removal listener, or let a listener throw, to fix when a
 * removal takes effect. Symbols are removed after the productions that use them.
 */
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every notice of a world as "notice(name[,index])" in the order they came.
class NoticeLog {
public:
    // Inside this class Symbol, Production and Child name the helper functions below, not engine
    // types; each call builds the callback for one notice.
    explicit NoticeLog(ToolWorldDefinition& world)
        : world(world),
          symbolAdded(world.SymbolAdded(), Symbol("symbolAdded")),
          symbolRemoved(world.SymbolRemoved(), Symbol("symbolRemoved")),
          productionAdded(world.ProductionAdded(), Production("productionAdded")),
          productionRemoved(world.ProductionRemoved(), Production("productionRemoved")),
          childAdded(world.ChildAdded(), Child("childAdded")),
          childRemoved(world.ChildRemoved(), Child("childRemoved")),
          productionChanged(world.ProductionChanged(), Production("productionChanged")),
          symbolChanged(world.SymbolChanged(), Symbol("symbolChanged")) {}

    // Hands over the entries and leaves the log empty, so the next Take shows what came after this
    // one.
    std::vector<std::string> Take() { return std::exchange(entries, {}); }

private:
    std::function<void(const ToolSymbol*)> Symbol(std::string notice) {
        // The notice name is copied because the parameter ends with the call, while the callback
        // lives as long as the subscription. The captured this ties the callback to this very log
        // object.
        return [this, notice](const ToolSymbol* symbol) {
            entries.push_back(notice + "(" + symbol->Name() + ")");
        };
    }
    std::function<void(const ToolProduction*)> Production(std::string notice) {
        return [this, notice](const ToolProduction* production) {
            entries.push_back(notice + "(" +
                              world.DescribeProduction(production->EngineProduction()) + ")");
        };
    }
    std::function<void(const ToolProduction*, int)> Child(std::string notice) {
        return [this, notice](const ToolProduction* production, int index) {
            entries.push_back(notice + "(" +
                              world.DescribeProduction(production->EngineProduction()) + "," +
                              std::to_string(index) + ")");
        };
    }

    ToolWorldDefinition& world;
    // Declared before the subscriptions, so it exists before the first callback can run and is
    // destroyed after the last one is disconnected.
    std::vector<std::string> entries;
    ToolWorldDefinition::SymbolNotice symbolAdded;
    ToolWorldDefinition::SymbolNotice symbolRemoved;
    ToolWorldDefinition::ProductionNotice productionAdded;
    ToolWorldDefinition::ProductionNotice productionRemoved;
    ToolWorldDefinition::ChildNotice childAdded;
    ToolWorldDefinition::ChildNotice childRemoved;
    ToolWorldDefinition::ProductionNotice productionChanged;
    ToolWorldDefinition::SymbolNotice symbolChanged;
};

class ToolWorldDefinitionTest : public testing::Test {
protected:
    // The world gets no resource manager; the tests here set model paths but do not draw.
    ToolWorldDefinition world{nullptr};
};

TEST_F(ToolWorldDefinitionTest, EveryOperationFiresExactlyItsNotice) {
    NoticeLog log(world);
    ToolSymbol* a = world.AddSymbol("A");
    ToolSymbol* b = world.AddSymbol("B");
    ToolProduction* p = world.CreateProduction(a, NoFade);
    // This also empties the log, so the setup does not show up in the first case below.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"symbolAdded(A)", "symbolAdded(B)",
                                                    "productionAdded(A ->)"}));

    // The cases run in order on the same world and build on each other: removing child 0 from "A
    // -> B A" leaves "A -> A", and B can go last because no production uses it by then.
    const struct {
        std::function<void()> operation;
        std::vector<std::string> notices;
    } cases[] = {
        {[&] { world.AddChild(p, b); }, {"childAdded(A -> B,0)"}},
        {[&] { world.AddChild(p, a); }, {"childAdded(A -> B A,1)"}},
        {[&] { world.SetChildTransform(p, 1, Transform{}); }, {"productionChanged(A -> B A)"}},
        {[&] { world.SetFade(p, FadeInAndOut); }, {"productionChanged(A -> B A)"}},
        {[&] { world.SetThreshold(b, 0.5f); }, {"symbolChanged(B)"}},
        {[&] { world.SetModel(b, "/m/b.obj"); }, {"symbolChanged(B)"}},
        {[&] { world.ClearModel(b); }, {"symbolChanged(B)"}},
        {[&] { world.RemoveChild(p, 0); }, {"childRemoved(A -> A,0)"}},
        {[&] { world.RemoveProduction(p); }, {"productionRemoved(A -> A)"}},
        {[&] { world.RemoveSymbol(b); }, {"symbolRemoved(B)"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        cases[i].operation();
        // Compares the whole list, so a second or unrelated notice fails as surely as a missing
        // one.
        EXPECT_EQ(log.Take(), cases[i].notices);
    }
}

TEST_F(ToolWorldDefinitionTest, RemovedObjectsAreIntactWhileListenersRun) {
    ToolSymbol* a = world.AddSymbol("A");
    ToolSymbol* b = world.AddSymbol("B");
    ToolProduction* p = world.CreateProduction(a, FadeOut);
    world.AddChild(p, b);
    // Fetched beforehand, so that the listeners can compare against the engine objects known
    // before the removal began.
    Production* engineProduction = p->EngineProduction();
    Symbol* engineSymbol = b->EngineSymbol();

    int productionChecks = 0;
    ToolWorldDefinition::ProductionNotice productionRemoved(
        world.ProductionRemoved(), [&](const ToolProduction* removed) {
            EXPECT_EQ(removed, p);
            // The tool side still has its one child transform, and the engine side below still
            // lists the production: the notice comes before the dismantling.
            EXPECT_EQ(removed->Transforms().size(), 1u);
            EXPECT_EQ(world.World().ProductionSet().count(engineProduction), 1u);
            EXPECT_EQ(engineProduction->Fade(), FadeOut);
            ++productionChecks;
        });
    int symbolChecks = 0;
    ToolWorldDefinition::SymbolNotice symbolRemoved(
        world.SymbolRemoved(), [&](const ToolSymbol* removed) {
            EXPECT_EQ(removed->Name(), "B");
            EXPECT_EQ(removed->EngineSymbol(), engineSymbol);
            EXPECT_EQ(world.World().SymbolSet().count(engineSymbol), 1u);
            ++symbolChecks;
        });

    // The production goes first because B is its child; after this B has no references and can be
    // removed itself.
    world.RemoveProduction(p);
    EXPECT_TRUE(world.World().Productions().empty());
    EXPECT_TRUE(a->EngineSymbol()->OwnProductions().empty());
    EXPECT_TRUE(b->EngineSymbol()->ReferencingProductionSet().empty());
    world.RemoveSymbol(b);
    EXPECT_EQ(world.World().Symbols(), std::vector<Symbol*>{a->EngineSymbol()});
    // Without the counters the test would pass even if the listeners were not called and their
    // checks did not run.
    EXPECT_EQ(productionChecks, 1);
    EXPECT_EQ(symbolChecks, 1);
}

TEST_F(ToolWorldDefinitionTest, FailingRemovalListenerStillCompletesTheRemoval) {
    ToolSymbol* a = world.AddSymbol("A");
    ToolProduction* p = world.CreateProduction(a, NoFade);
    world.AddChild(p, a);
    // An empty std::function throws std::bad_function_call when called, which makes this the
    // simplest failing listener.
    ToolWorldDefinition::ProductionNotice emptyProductionListener(world.ProductionRemoved(),
                                                                  nullptr);
    ToolWorldDefinition::SymbolNotice emptySymbolListener(world.SymbolRemoved(), nullptr);

    EXPECT_THROW(world.RemoveProduction(p), std::bad_function_call);
    // The exception reaches the caller, but the production is gone from both layers and A has lost
    // its own and its referencing link, so A can be removed next.
    EXPECT_TRUE(world.Productions().empty());
    EXPECT_TRUE(world.World().Productions().empty());
    EXPECT_TRUE(a->EngineSymbol()->OwnProductions().empty());
    EXPECT_TRUE(a->EngineSymbol()->ReferencingProductions().empty());

    EXPECT_THROW(world.RemoveSymbol(a), std::bad_function_call);
    EXPECT_TRUE(world.Symbols().empty());
    EXPECT_TRUE(world.World().Symbols().empty());
    // The name lookup is cleaned up as well, not just the two lists.
    EXPECT_EQ(world.FindSymbol("A"), nullptr);
}

TEST_F(ToolWorldDefinitionTest, SymbolListKeepsInsertionOrderWhileByNameSortsBytes) {
    ToolSymbol* b = world.AddSymbol("b");
    ToolSymbol* a = world.AddSymbol("a");
    // The bytes 0xC3 0xA9 are the UTF-8 form of an accented e; the "t" is no hex digit and so ends
    // the escape before it.
    ToolSymbol* accented = world.AddSymbol("\xC3\xA9t\xC3\xA9");
    ToolSymbol* c = world.AddSymbol("c");
    ToolSymbol* upper = world.AddSymbol("Z");
    std::vector<ToolSymbol*> inOrder;
    for (const auto& symbol : world.Symbols()) {
        inOrder.push_back(symbol.get());
    }
    EXPECT_EQ(inOrder, (std::vector<ToolSymbol*>{b, a, accented, c, upper}));
    // Bytes compare as unsigned: "Z" is 0x5A, "a" to "c" are 0x61 to 0x63, and 0xC3 comes last. As
    // signed values 0xC3 would be negative and sort first.
    EXPECT_EQ(world.SymbolsByName(), (std::vector<ToolSymbol*>{upper, a, b, c, accented}));
    EXPECT_EQ(world.World().Symbols().front(), b->EngineSymbol());
}

TEST_F(ToolWorldDefinitionTest, QueriesFindWhatTheWorldHolds) {
    ToolSymbol* a = world.AddSymbol("A");
    ToolProduction* p = world.CreateProduction(a, NoFade);
    EXPECT_EQ(world.FindSymbol("A"), a);
    EXPECT_EQ(world.FindSymbol("a"), nullptr);
    EXPECT_EQ(world.ToolSymbolOf(a->EngineSymbol()), a);
    EXPECT_EQ(world.ToolProductionOf(p->EngineProduction()), p);
    EXPECT_EQ(world.SymbolName(a), "A");
    ToolSymbol stranger("S");
    // A symbol outside this world gives an empty name, although the symbol itself is called S.
    EXPECT_EQ(world.SymbolName(&stranger), "");
    EXPECT_FALSE(world.FilePath().has_value());
}

TEST_F(ToolWorldDefinitionTest, DescribeProductionListsChildrenInOrder) {
    ToolSymbol* a = world.AddSymbol("A");
    ToolSymbol* b = world.AddSymbol("B");
    ToolSymbol* c = world.AddSymbol("C");
    ToolProduction* p = world.CreateProduction(a, NoFade);
    EXPECT_EQ(world.DescribeProduction(p->EngineProduction()), "A ->");
    world.AddChild(p, b);
    world.AddChild(p, c);
    world.AddChild(p, b);
    // B appears twice: the description goes by children, not by distinct symbols.
    EXPECT_EQ(world.DescribeProduction(p->EngineProduction()), "A -> B C B");
}

TEST_F(ToolWorldDefinitionTest, ChildrenKeepTransformsAndMatricesInStep) {
    ToolSymbol* a = world.AddSymbol("A");
    ToolProduction* p = world.CreateProduction(a, NoFade);
    world.AddChild(p, a);
    world.AddChild(p, a);
    Transform moved;
    moved.translation = {0.1f, 0.2f, 0.3f};
    moved.scale = 0.25f;
    world.SetChildTransform(p, 1, moved);
    // Child 1 moves up to index 0. If the transform and matrix lists did not both drop entry 0,
    // one of them would still show the default transform of the first child.
    world.RemoveChild(p, 0);

    ASSERT_EQ(p->Transforms(), std::vector<Transform>{moved});
    ASSERT_EQ(p->EngineProduction()->Children().size(), 1u);
    EXPECT_EQ(p->EngineProduction()->Children()[0].matrix, moved.ToMatrix());
}

TEST_F(ToolWorldDefinitionTest, ReferencingLinkLastsWhileAnyChildUsesTheSymbol) {
    ToolSymbol* a = world.AddSymbol("A");
    ToolSymbol* b = world.AddSymbol("B");
    ToolSymbol* c = world.AddSymbol("C");
    ToolProduction* p = world.CreateProduction(a, NoFade);
    world.AddChild(p, b);
    world.AddChild(p, c);
    world.AddChild(p, b);
    const std::set<Production*> linked{p->EngineProduction()};

    // The children go from B C B to C B, so B is still in use; removing index 1 then leaves C
    // alone and ends B's link.
    world.RemoveChild(p, 0);
    EXPECT_EQ(b->EngineSymbol()->ReferencingProductionSet(), linked);
    world.RemoveChild(p, 1);
    EXPECT_TRUE(b->EngineSymbol()->ReferencingProductionSet().empty());
    EXPECT_TRUE(b->EngineSymbol()->ReferencingProductions().empty());
    EXPECT_EQ(c->EngineSymbol()->ReferencingProductionSet(), linked);

    // The rule callers enforce before removing a symbol: an empty production still owns A.
    world.RemoveChild(p, 0);
    EXPECT_FALSE(a->EngineSymbol()->OwnProductionSet().empty());
    world.RemoveProduction(p);
    EXPECT_TRUE(a->EngineSymbol()->OwnProductionSet().empty());
}

TEST_F(ToolWorldDefinitionTest, RemovedNamesakeLeavesTheNameToTheOtherSymbol) {
    ToolSymbol* first = world.AddSymbol("A");
    ToolSymbol* second = world.AddSymbol("A");
    // Of two namesakes the lookup gives the one added last, unlike SymbolsFile::FindSymbol, which
    // gives the first.
    EXPECT_EQ(world.FindSymbol("A"), second);
    world.RemoveSymbol(first);
    // Removing the first A must not take away the name, which by now leads to the second.
    EXPECT_EQ(world.FindSymbol("A"), second);

    ToolSymbol* third = world.AddSymbol("A");
    world.RemoveSymbol(third);
    // The third A had taken over the name; once it is gone the lookup has to fall back to the
    // second, which is still in the world.
    EXPECT_EQ(world.FindSymbol("A"), second);
    world.RemoveSymbol(second);
    EXPECT_EQ(world.FindSymbol("A"), nullptr);
}

TEST_F(ToolWorldDefinitionTest, ModelAndThresholdChanges) {
    ToolSymbol* a = world.AddSymbol("A");
    EXPECT_EQ(a->EngineSymbol()->Threshold(), 0.02f);
    EXPECT_EQ(a->GetModelInfo(), nullptr);
    world.SetModel(a, "/models/a.obj");
    world.SetModel(a, "/models/b.obj");
    ASSERT_NE(a->GetModelInfo(), nullptr);
    EXPECT_EQ(a->GetModelInfo()->path, "/models/b.obj");
    world.ClearModel(a);
    EXPECT_EQ(a->GetModelInfo(), nullptr);
    EXPECT_FALSE(a->EngineSymbol()->GetDrawAction());
    world.SetThreshold(a, -1.0f);
    // A negative threshold is stored as given, without clamping.
    EXPECT_EQ(a->EngineSymbol()->Threshold(), -1.0f);
}

}  // namespace
