/*
 * Checks how unsaved work is kept as a copy in a state folder, apart from the world's own file.
 * The tests follow a copy from the choice of folder through writing, restoring and removing it,
 * and show what becomes of one that cannot be read. A copy object is bound to a state folder and
 * an optional world file, and it can be asked for its path before anything is written there.
 */
#include "editor/core/RecoveryCopy.h"
#include "tests/world/ScratchFolder.h"
#include "world/ToolWorldDefinition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope, or unsets it for nullptr.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        // The old value is copied because the pointer from getenv may no longer hold once the
        // variable is changed.
        if (const char* old = std::getenv(name)) {
            saved = old;
        }
        Set(value);
    }
    ~ScopedVariable() { Set(saved ? saved->c_str() : nullptr); }
    // A copy would put the old value back a second time, at the end of a scope of its own.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    // Kept as a pointer, so the name must outlive this object; the tests pass literals.
    const char* name;
    std::optional<std::string> saved;
};

TEST(RecoveryCopyStateFolderTest, FollowsTheStateHomeOrFallsBackUnderHome) {
    const struct {
        const char* stateHome;
        const char* expected;
    } cases[] = {
        {"/state", "/state/ostrevan"},
        {nullptr, "/home/me/.local/state/ostrevan"},
        {"", "/home/me/.local/state/ostrevan"},
        {"relative/state", "/home/me/.local/state/ostrevan"},
    };
    const ScopedVariable home("HOME", "/home/me");
    for (const auto& test : cases) {
        // Ends with each pass, so a case starts from the outer value and not from the previous
        // case. An empty or relative value counts as unset.
        const ScopedVariable state("XDG_STATE_HOME", test.stateHome);
        EXPECT_EQ(RecoveryCopy::StateFolder(), fs::path(test.expected))
            << (test.stateHome ? test.stateHome : "(unset)");
    }
}

class RecoveryCopyTest : public testing::Test {
protected:
    ScratchFolder scratch{"tessary-recovery"};
    // Uses scratch, which is declared first and so exists by now. The fixture does not create this
    // folder, so a test either lets Write do it or creates it itself.
    const fs::path state = scratch.Path() / "state" / "ostrevan";
    const fs::path worlds = scratch.Path() / "worlds";
};

TEST_F(RecoveryCopyTest, ACopyReadsBackAsTheWorldSavingToItsOwnFile) {
    const fs::path file = worlds / "forest.tsy";
    ToolWorldDefinition world(nullptr);
    world.SetModel(world.AddSymbol("Tree"), worlds / "models" / "tree.obj");
    world.SetThreshold(world.FindSymbol("Tree"), 0.25f);

    const RecoveryCopy copy(state, file);
    EXPECT_FALSE(copy.Exists());
    copy.Write(world);
    ASSERT_TRUE(copy.Exists());
    EXPECT_EQ(copy.Path().parent_path(), state);
    EXPECT_FALSE(copy.WrittenAt().empty());

    const auto restored = copy.Restore(nullptr);
    EXPECT_EQ(restored->FilePath(), file);
    // Both worlds are written out as for the same file, so a difference can only come from what
    // the copy lost or changed.
    EXPECT_EQ(restored->FileBytes(file), world.FileBytes(file))
        << "the model is found again from wherever the copy lies";

    copy.Remove();
    EXPECT_FALSE(copy.Exists());
    // Removing a copy that is already gone must not throw.
    copy.Remove();
}

TEST_F(RecoveryCopyTest, EachWorldHasItsOwnCopyAndTheUntitledOneNoFile) {
    const RecoveryCopy untitled(state, std::nullopt);
    const RecoveryCopy first(state, worlds / "a" / "world.tsy");
    const RecoveryCopy second(state, worlds / "b" / "world.tsy");
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_NE(first.Path(), untitled.Path());
    // A later session builds its own object for the same world and has to arrive at the same path
    // to find the copy.
    EXPECT_EQ(first.Path(), RecoveryCopy(state, worlds / "a" / "world.tsy").Path());

    ToolWorldDefinition world(nullptr);
    world.AddSymbol("A");
    untitled.Write(world);
    EXPECT_EQ(untitled.Restore(nullptr)->FilePath(), std::nullopt);
}

TEST_F(RecoveryCopyTest, ADamagedCopyIsRefusedAndSetAside) {
    const RecoveryCopy copy(state, worlds / "forest.tsy");
    fs::create_directories(state);
    std::ofstream(copy.Path(), std::ios::binary) << "not a world";
    // A failed Restore leaves the file where it is, so SetAside still has something to move.
    EXPECT_THROW(copy.Restore(nullptr), WorldDefinition::LoadException);
    const fs::path aside = copy.SetAside();
    EXPECT_FALSE(copy.Exists());
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_NE(aside, copy.Path());

    // A second damaged copy is set aside beside the first, which stays as it was.
    std::ofstream(copy.Path(), std::ios::binary) << "damaged again";
    const fs::path second = copy.SetAside();
    EXPECT_NE(second, aside);
    EXPECT_FALSE(copy.Exists());
    std::ifstream first(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "not a world");
    EXPECT_TRUE(fs::exists(second));
}

}  // namespace
