#include "resources/FileFetcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/resources/ResourceTestSupport.h"

namespace {

// Counts the completion callbacks of one load.
struct CallbackCount {
    // Atomic so that callbacks may arrive on other threads while the test reads the count.
    std::atomic<int> calls{0};
    FileFetcher::FileLoad::Callback Callback() {
        // Refers to this object, so a test declares the count before the load that uses it.
        return [this](FileFetcher::FileLoad*) { ++calls; };
    }
};

bool WaitDone(FileFetcher::FileLoad& load) {
    return WaitUntil([&] { return load.IsDone(); });
}

// Asked at run time because page size differs between machines; the sizes around page boundaries
// are derived from it.
const long pageSize = sysconf(_SC_PAGESIZE);

// Every test runs on a disk filesystem and on tmpfs, whose pages live only in the page cache.
class FileFetcherTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(GetParam())) {
            // Skipping in SetUp also keeps the test body from running, so no test sees a null
            // folder.
            GTEST_SKIP() << GetParam() << " is not available";
        }
        folder = std::make_unique<ScratchDirectory>(GetParam());
    }

    std::unique_ptr<ScratchDirectory> folder;
};

TEST_P(FileFetcherTest, ReadsWholeFileFollowedByZeroByte) {
    struct Case {
        const char* label;
        std::size_t size;
    };
    // The sizes lie around page boundaries because of the extra zero byte. With 4096-byte pages,
    // four pages less one is 16383 bytes and the zero byte fills the fourth page exactly, while
    // 16384 bytes leave no room for it there.
    const Case cases[] = {
        {"empty", 0},
        {"one byte", 1},
        {"below a page", 1000},
        {"exactly one page", static_cast<std::size_t>(pageSize)},
        {"exactly three pages", static_cast<std::size_t>(3 * pageSize)},
        {"four pages less one", static_cast<std::size_t>(4 * pageSize - 1)},
        {"exactly four pages", static_cast<std::size_t>(4 * pageSize)},
        {"four pages and one", static_cast<std::size_t>(4 * pageSize + 1)},
        {"several pages and a bit", static_cast<std::size_t>(5 * pageSize + 17)},
    };
    FileFetcher fetcher(10000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string content(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i) {
            // The pattern repeats every 26 bytes, which does not divide a page of 4096: the second
            // page begins with 'o', not 'a', so pages read to the wrong place are noticed.
            content[i] = static_cast<char>('a' + i % 26);
        }
        const std::string path = folder->Write("file.txt", content);
        CallbackCount done;
        FileFetcher::FileLoad load(&fetcher, path, done.Callback());
        ASSERT_TRUE(WaitDone(load));
        EXPECT_FALSE(load.HasFailed());
        ASSERT_EQ(load.GetSize(), static_cast<std::int64_t>(c.size));
        // An empty file also has a buffer, holding just the zero byte; a null buffer belongs to a
        // failed load.
        ASSERT_NE(load.GetBuffer(), nullptr);
        EXPECT_EQ(std::memcmp(load.GetBuffer(), content.data(), c.size), 0);
        EXPECT_EQ(load.GetBuffer()[c.size], '\0');
        // Checked without another wait, so the callback must have run by the time IsDone answers
        // true.
        EXPECT_EQ(done.calls, 1);
        // The zero byte is not charged to the budget.
        EXPECT_EQ(fetcher.BufferBytesInUse(), static_cast<std::int64_t>(c.size));
    }
    EXPECT_EQ(fetcher.BufferBytesInUse(), 0);
}

// Names that are not regular files fail at once with what they are: a named pipe nobody
// writes to would hold a loader for ever, and a device would never end.
TEST_P(FileFetcherTest, WhatIsNotARegularFileFailsWithItsReasonAndStillCompletes) {
    const std::string pipe = *folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {*folder / "absent.txt", "No such file or directory"},
        {*folder / "", "it is a folder, not a regular file"},
        {pipe, "it is a named pipe, not a regular file"},
        {"/dev/zero", "it is a device, not a regular file"},
    };
    FileFetcher fetcher(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CallbackCount done;
        FileFetcher::FileLoad load(&fetcher, c.path, done.Callback());
        ASSERT_TRUE(WaitDone(load));
        EXPECT_TRUE(load.HasFailed());
        EXPECT_EQ(load.GetBuffer(), nullptr);
        EXPECT_EQ(load.Failure(), c.reason);
        EXPECT_EQ(done.calls, 1);
    }
    EXPECT_EQ(fetcher.BufferBytesInUse(), 0);
}

TEST_P(FileFetcherTest, RequestWaitsForBudgetUntilAnotherBufferIsReleased) {
    constexpr std::int64_t budget = 10000000;
    // Two such files need 12,000,000 bytes and exceed the budget of 10,000,000, while one of them
    // and the one-byte file fit together.
    constexpr std::size_t bigSize = 6000000;
    FileFetcher fetcher(budget);
    const std::string big = folder->Write("big.bin", std::string(bigSize, 'x'));
    const std::string small = folder->Write("small.txt", "1");

    auto first = std::make_unique<FileFetcher::FileLoad>(&fetcher, big);
    ASSERT_TRUE(WaitDone(*first));
    FileFetcher::FileLoad second(&fetcher, big);
    // A small file still fits beside the first buffer; by the time it is done the second
    // big one has had every chance to be read, and must not have been.
    FileFetcher::FileLoad third(&fetcher, small);
    ASSERT_TRUE(WaitDone(third));
    EXPECT_FALSE(second.IsDone());

    first.reset();
    ASSERT_TRUE(WaitDone(second));
    EXPECT_EQ(second.GetSize(), static_cast<std::int64_t>(bigSize));
}

// Without this exception a 5000-byte file could never be read under a budget of 1000. The second
// load is asked for while the first still holds its buffer, so it has to wait for the release.
TEST_P(FileFetcherTest, FileLargerThanBudgetIsAdmittedWhenNoOtherBufferIsHeld) {
    FileFetcher fetcher(1000);
    const std::string path = folder->Write("large.txt", std::string(5000, 'y'));
    auto first = std::make_unique<FileFetcher::FileLoad>(&fetcher, path);
    ASSERT_TRUE(WaitDone(*first));
    EXPECT_EQ(first->GetSize(), 5000);
    FileFetcher::FileLoad second(&fetcher, path);
    first.reset();
    ASSERT_TRUE(WaitDone(second));
    EXPECT_EQ(second.GetSize(), 5000);
}

// A model being built holds its buffer while it waits for its material library: the library,
// hurried, must be read although the budget is spent and every loader waits for room, or
// nothing would ever finish.
TEST_P(FileFetcherTest, HurriedLoadIsReadWhileTheBudgetIsSpentAndEveryLoaderWaits) {
    FileFetcher fetcher(1000);
    const std::string model = folder->Write("model.obj", std::string(5000, '#'));
    const std::string other = folder->Write("other.obj", std::string(100, '#'));
    const std::string library = folder->Write("model.mtl", "newmtl m\n");
    auto held = std::make_unique<FileFetcher::FileLoad>(&fetcher, model);
    ASSERT_TRUE(WaitDone(*held));
    std::vector<std::unique_ptr<FileFetcher::FileLoad>> waiting;
    for (int i = 0; i < FileFetcher::loaderCount + 1; ++i) {
        waiting.push_back(std::make_unique<FileFetcher::FileLoad>(&fetcher, other));
    }
    FileFetcher::FileLoad waited(&fetcher, library);
    // Whether a loader is still to take it or already waits for room, hurrying admits it.
    waited.Hurry();
    ASSERT_TRUE(WaitDone(waited));
    EXPECT_EQ(std::string(waited.GetBuffer()), "newmtl m\n");
    EXPECT_FALSE(waiting.front()->IsDone());
    held.reset();
    for (const auto& load : waiting) {
        ASSERT_TRUE(WaitDone(*load));
    }
}

TEST_P(FileFetcherTest, WithdrawnLoadNeverCompletesAndItsBufferReturnsToBudget) {
    constexpr std::int64_t budget = 10000;
    FileFetcher fetcher(budget);
    const std::string path = folder->Write("file.bin", std::string(8000, 'z'));
    auto holder = std::make_unique<FileFetcher::FileLoad>(&fetcher, path);
    // The holder keeps 8000 of the 10000 bytes, so another load of the same file cannot be read
    // until it is gone.
    ASSERT_TRUE(WaitDone(*holder));

    // Queued or already taken by a loader that waits for budget: withdrawing it either way
    // must keep its callback from running.
    CallbackCount withdrawn;
    auto load = std::make_unique<FileFetcher::FileLoad>(&fetcher, path, withdrawn.Callback());
    load.reset();
    // Frees the budget only after the withdrawal. A load that was still alive would now be read
    // and its callback counted.
    holder.reset();
    ASSERT_TRUE(WaitUntil([&] { return fetcher.BufferBytesInUse() == 0; }));
    EXPECT_EQ(withdrawn.calls, 0);
}

TEST_P(FileFetcherTest, ReusedBufferEndsWithZeroByteAfterShorterFile) {
    FileFetcher fetcher(100000);
    // With 4096-byte pages the files have 12287 and 8193 bytes, and with the zero byte each needs
    // three pages, so one buffer can serve both. If the end were not zeroed again, strlen would
    // run on into the old 'L' bytes.
    const std::string longer = folder->Write("longer.txt", std::string(3 * pageSize - 1, 'L'));
    const std::string shorter = folder->Write("shorter.txt", std::string(2 * pageSize + 1, 's'));
    for (int round = 0; round < 2; ++round) {
        for (const std::string& path : {longer, shorter}) {
            FileFetcher::FileLoad load(&fetcher, path);
            ASSERT_TRUE(WaitDone(load));
            EXPECT_EQ(std::strlen(load.GetBuffer()), static_cast<std::size_t>(load.GetSize()));
        }
    }
    EXPECT_EQ(fetcher.BufferBytesInUse(), 0);
}

TEST_P(FileFetcherTest, CancelKeepsDeliveredBuffer) {
    FileFetcher fetcher(1000);
    const std::string path = folder->Write("kept.txt", "kept");
    FileFetcher::FileLoad load(&fetcher, path);
    ASSERT_TRUE(WaitDone(load));
    // The load is already done, so cancelling must neither take its buffer away nor return its
    // four bytes to the budget.
    load.Cancel();
    ASSERT_NE(load.GetBuffer(), nullptr);
    EXPECT_STREQ(load.GetBuffer(), "kept");
    EXPECT_EQ(fetcher.BufferBytesInUse(), 4);
}

TEST_P(FileFetcherTest, ManyConcurrentLoadsAllComplete) {
    constexpr int fileCount = 64;
    // The 64 files hold 118 bytes together, ten of one digit and 54 of two, so every buffer can be
    // held at once and no load waits for budget.
    FileFetcher fetcher(4096);
    std::vector<std::string> paths;
    for (int i = 0; i < fileCount; ++i) {
        paths.push_back(folder->Write(std::to_string(i) + ".txt", std::to_string(i)));
    }
    // Declared before the loads, whose callbacks refer to it.
    std::atomic<int> calls{0};
    std::vector<std::unique_ptr<FileFetcher::FileLoad>> loads;
    for (const std::string& path : paths) {
        loads.push_back(std::make_unique<FileFetcher::FileLoad>(
            &fetcher, path, [&](FileFetcher::FileLoad*) { ++calls; }));
    }
    for (int i = 0; i < fileCount; ++i) {
        ASSERT_TRUE(WaitDone(*loads[i]));
        EXPECT_EQ(std::string(loads[i]->GetBuffer()), std::to_string(i));
    }
    EXPECT_EQ(calls, fileCount);
}

// Kernel attribute files report a size larger than their text.
TEST(FileFetcherSysfsTest, FileShorterThanItsReportedSizeIsReadToItsEnd) {
    const std::string path = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::ifstream plain(path);
    std::string expected;
    if (!plain || !std::getline(plain, expected)) {
        GTEST_SKIP() << path << " is not readable here";
    }
    FileFetcher fetcher(1000000);
    FileFetcher::FileLoad load(&fetcher, path);
    ASSERT_TRUE(WaitDone(load));
    ASSERT_FALSE(load.HasFailed());
    // getline drops the line end, which the fetcher has to deliver; the size below counts it as
    // well.
    EXPECT_EQ(std::string(load.GetBuffer()), expected + "\n");
    EXPECT_EQ(load.GetSize(), static_cast<std::int64_t>(expected.size() + 1));
}

// Counts for the whole process, so faults taken on the fetcher's own threads are included.
long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A folder of small files leaves many small spare buffers behind; the large buffer released
// after them must still be kept, or every large file that follows is read into fresh memory
// at a page fault per page.
TEST(FileFetcherSpareTest, LargeBufferIsReusedAfterManySmallOnes) {
    constexpr std::int64_t budget = 4000000;
    // The files hold 1,800,000 bytes, less than half the budget. Rounded up to whole pages of 4096
    // they take 2,457,600, which is more than half.
    constexpr int smallCount = 600;  // their buffers outgrow half the budget together
    constexpr std::size_t largeSize = 2000000;
    ScratchDirectory folder;
    FileFetcher fetcher(budget);
    std::vector<std::unique_ptr<FileFetcher::FileLoad>> smallLoads;
    for (int i = 0; i < smallCount; ++i) {
        const std::string path = folder.Write(std::to_string(i) + ".obj", std::string(3000, 's'));
        smallLoads.push_back(std::make_unique<FileFetcher::FileLoad>(&fetcher, path));
    }
    for (const auto& load : smallLoads) {
        ASSERT_TRUE(WaitDone(*load));
    }
    // All small loads are kept until here, so their buffers become spare together and none is
    // reused for another small file.
    smallLoads.clear();

    std::string content(largeSize, '\0');
    for (std::size_t i = 0; i < largeSize; ++i) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    const std::string large = folder.Write("large.obj", content);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const long faultsBefore = MinorPageFaults();
        FileFetcher::FileLoad load(&fetcher, large);
        ASSERT_TRUE(WaitDone(load));
        // Taken before the comparison below, so faults from checking the contents are not counted.
        const long faults = MinorPageFaults() - faultsBefore;
        ASSERT_EQ(load.GetSize(), static_cast<std::int64_t>(largeSize));
        EXPECT_EQ(std::memcmp(load.GetBuffer(), content.data(), largeSize), 0);
        EXPECT_EQ(load.GetBuffer()[largeSize], '\0');
        // The first round may need fresh memory; the second should reuse the buffer released at
        // the end of the first. With 4096-byte pages the file spans 489 pages, and the limit is
        // 2000000 / 4096 / 4, or 122 faults.
        if (round == 1) {
            EXPECT_LT(faults, static_cast<long>(largeSize / pageSize / 4))
                << "the large buffer was read into fresh memory again";
        }
    }
    EXPECT_EQ(fetcher.BufferBytesInUse(), 0);
}

// How many of the file's pages are in the page cache; -1 where that cannot be told.
long ResidentPages(const std::string& path, std::size_t size) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    // Mapping the file does not read it, so the count is not changed by being taken. An empty file
    // cannot be mapped and gives -1.
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
    close(file);
    if (mapping == MAP_FAILED) {
        return -1;
    }
    // Rounds up to whole pages: 64 pages and 5 bytes need 65 entries.
    std::vector<unsigned char> pages((size + pageSize - 1) / pageSize);
    long resident = -1;
    if (mincore(mapping, size, pages.data()) == 0) {
        resident = 0;
        for (unsigned char page : pages) {
            // Only the lowest bit of each mincore entry tells whether the page is resident.
            resident += page & 1;
        }
    }
    munmap(mapping, size);
    return resident;
}

bool EvictFromPageCache(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool evicted =
        fdatasync(file) == 0 && posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(file);
    return evicted;
}

// A file read once is found in the page cache by the next reader: a world opened again does
// not go back to the disk.
TEST(FileFetcherPageCacheTest, ReadLeavesTheFileInThePageCache) {
    ScratchDirectory folder;
    const std::size_t size = 64 * static_cast<std::size_t>(pageSize) + 5;
    const std::string path = folder.Write("model.obj", std::string(size, 'v'));
    // The count is checked too, since the advice may succeed without emptying the cache, as on
    // tmpfs. An answer of -1 also skips the test.
    if (!EvictFromPageCache(path) || ResidentPages(path, size) != 0) {
        GTEST_SKIP() << "the page cache cannot be emptied of a file here";
    }
    FileFetcher fetcher(10000000);
    FileFetcher::FileLoad load(&fetcher, path);
    ASSERT_TRUE(WaitDone(load));
    ASSERT_EQ(load.GetSize(), static_cast<std::int64_t>(size));
    // Every page must be resident, including the last one with only five bytes of the file.
    EXPECT_EQ(ResidentPages(path, size), static_cast<long>((size + pageSize - 1) / pageSize));
}

// The names are given by hand because a test name may not contain the slashes of a path. On a
// machine without /dev/shm, SetUp skips that half.
INSTANTIATE_TEST_SUITE_P(Filesystems, FileFetcherTest,
                         ::testing::Values(std::filesystem::temp_directory_path().string(),
                                           std::string("/dev/shm")),
                         [](const auto& info) {
                             return info.param == "/dev/shm" ? std::string("Tmpfs")
                                                             : std::string("Disk");
                         });

}  // namespace
