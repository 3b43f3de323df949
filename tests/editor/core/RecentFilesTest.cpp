/*
 * Checks a list of recently used paths that is kept in a state folder. One test adds, repeats and
 * removes paths and reads the list back through a second object; the other feeds it a hand-written
 * file.
 */
#include "editor/core/RecentFiles.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

class RecentFilesTest : public testing::Test {
protected:
    ScratchFolder scratch{"tessary-recent"};
    const fs::path state = scratch.Path() / "state";
};

TEST_F(RecentFilesTest, NewestComeFirstOnceAndTheListOutlivesTheSession) {
    {
        RecentFiles recent(state);
        EXPECT_TRUE(recent.Paths().empty());
        for (int i = 0; i < 12; ++i) {
            recent.Add("/w/" + std::to_string(i) + ".tsy");
        }
        recent.Add("/w/5.tsy");
        // The dots are resolved before comparing, so this moves the existing 3 to the front
        // instead of adding an entry.
        recent.Add("/w/x/../3.tsy");
        ASSERT_EQ(recent.Paths().size(), RecentFiles::capacity);
        EXPECT_EQ(recent.Paths()[0], fs::path("/w/3.tsy"));
        EXPECT_EQ(recent.Paths()[1], fs::path("/w/5.tsy"));
        EXPECT_EQ(recent.Paths()[2], fs::path("/w/11.tsy"));
        // With room for 10, adding 0 to 11 pushes out 0 and 1. Moving 5 and 3 forward adds
        // nothing, so 2 stays last.
        EXPECT_EQ(recent.Paths().back(), fs::path("/w/2.tsy"));
        recent.Remove("/w/5.tsy");
    }
    const RecentFiles again(state);
    EXPECT_EQ(again.Paths().size(), RecentFiles::capacity - 1);
    EXPECT_EQ(again.Paths()[1], fs::path("/w/11.tsy"));
}

TEST_F(RecentFilesTest, ADamagedListKeepsWhatIsUsable) {
    fs::create_directories(state);
    // The relative path, the blank line and the second /a.tsy are dropped; /b.tsy counts though no
    // newline ends it.
    std::ofstream(state / RecentFiles::fileName) << "relative.tsy\n/a.tsy\n\n/a.tsy\n/b.tsy";
    EXPECT_EQ(RecentFiles(state).Paths(), (Paths{"/a.tsy", "/b.tsy"}));
}

}  // namespace
