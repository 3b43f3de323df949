/*
 * Runs a real watcher on a scratch folder and changes files under it. The watcher gathers changes
 * until the folder has been quiet for a set time, then hands them over as one set of paths, which
 * the fixture stores under a lock. The tests wait for a report with Eventually, or let several
 * quiet times pass to show that none comes.
 */
#include "platform/inotify/FolderWatcher.h"

#include "Eventually.h"
#include "tests/world/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

class FolderWatcherTest : public testing::Test {
protected:
    void Write(const std::filesystem::path& file, const std::string& text,
               std::ios::openmode mode = std::ios::trunc) {
        std::ofstream(file, std::ios::binary | mode) << text;
    }

    // Returns a copy made under the lock, so a test can look through it while the watcher's
    // callback adds another report.
    std::vector<FolderWatcher::Paths> Reports() {
        std::lock_guard hold(lock);
        return reports;
    }

    // Waits out a few quiet times, so that a report that should not come would have come.
    static void Settle() { std::this_thread::sleep_for(4 * quiet); }

    static constexpr milliseconds quiet{100};
    ScratchFolder scratch{"tessary-watch"};
    // Refers into scratch and is bound when the fixture is built, so scratch must be declared
    // first.
    const std::filesystem::path& folder = scratch.Path();
    std::mutex lock;
    std::vector<FolderWatcher::Paths> reports;
    // Declared last and so destroyed first, while the lock and the list that its callback uses
    // still exist.
    FolderWatcher watcher{quiet, [this](const FolderWatcher::Paths& changed) {
                              std::lock_guard hold(lock);
                              reports.push_back(changed);
                          }};
};

TEST_F(FolderWatcherTest, AFileWrittenInStepsIsReportedOnceWhenTheWritesSettle) {
    watcher.Watch({folder});
    const std::filesystem::path file = folder / "tower.obj";
    Write(file, "o tower\n");
    for (int step = 0; step < 3; ++step) {
        // A gap of 25 ms is well inside the quiet time of 100 ms, so the appended lines should
        // join the first write in one report.
        std::this_thread::sleep_for(quiet / 4);
        Write(file, "v 0 0 0\n", std::ios::app);
    }
    ASSERT_TRUE(Eventually([&] { return !Reports().empty(); }));
    Settle();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], FolderWatcher::Paths{file});
}

TEST_F(FolderWatcherTest, AFileReplacedByARenameAndADeletedFileAreReported) {
    const std::filesystem::path kept = folder / "colours.mtl";
    const std::filesystem::path gone = folder / "old.obj";
    // Both files exist before watching starts, so their creation is not part of the report.
    Write(kept, "newmtl red\n");
    Write(gone, "o old\n");
    watcher.Watch({folder});

    const std::filesystem::path temporary = folder / "colours.mtl.new";
    Write(temporary, "newmtl blue\n");
    std::filesystem::rename(temporary, kept);
    std::filesystem::remove(gone);
    ASSERT_TRUE(Eventually([&] { return !Reports().empty(); }));
    const FolderWatcher::Paths changed = Reports()[0];
    // Membership is checked instead of the whole set, which leaves open whether the temporary name
    // is reported too.
    EXPECT_EQ(changed.count(kept), 1u);
    EXPECT_EQ(changed.count(gone), 1u);

    // A second save of the renamed file is still seen: the folder is watched, not the inode.
    Write(kept, "newmtl green\n");
    ASSERT_TRUE(Eventually([&] { return Reports().size() == 2; }));
    EXPECT_EQ(Reports()[1], FolderWatcher::Paths{kept});
}

TEST_F(FolderWatcherTest, OnlyTheFoldersLastAskedForAreWatched) {
    const std::filesystem::path models = folder / "models";
    const std::filesystem::path worlds = folder / "worlds";
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(worlds);
    // A folder that does not exist is left out of the watched set and does not stop the others
    // from being watched.
    watcher.Watch({models, worlds, folder / "missing"});
    EXPECT_EQ(watcher.Watched(), (FolderWatcher::Paths{models, worlds}));
    // A new call replaces the earlier set, which drops models.
    watcher.Watch({worlds});
    EXPECT_EQ(watcher.Watched(), FolderWatcher::Paths{worlds});

    Write(models / "box.obj", "o box\n");
    Settle();
    EXPECT_TRUE(Reports().empty());
    Write(worlds / "w.tsy", "x");
    ASSERT_TRUE(Eventually([&] { return !Reports().empty(); }));
    EXPECT_EQ(Reports()[0], FolderWatcher::Paths{worlds / "w.tsy"});
}

}  // namespace
