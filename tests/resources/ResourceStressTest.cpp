/*
 * Runs many threads against one ResourceManager, each requesting, reading and dropping handles to
 * files that refer to one another. WriteFiles lays the files out and records the value each should
 * yield, and each worker counts the nodes that disagree with that record. The final counts are
 * read after the workers are joined and the manager is destroyed, when no node or block should be
 * left. A worker's handles live inside its lambda, so they are gone before the manager is.
 */
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Thread.h"
#include "resources/ResourceHandle.h"
#include "tests/resources/ResourceTestSupport.h"

namespace {

// Together 310 files, of which 21 yield no value: 10 numbers, 7 middles and 4 tops.
constexpr int numberCount = 150;
constexpr int middleCount = 100;
constexpr int topCount = 60;
constexpr int missingEvery = 15;  // numbers 0, 15, 30, ... have no file
constexpr int threadCount = 8;
constexpr int requestsPerThread = 400;
constexpr int handlesKeptPerThread = 6;
// Far fewer objects than files fit, so eviction runs all the time.
constexpr std::size_t budget = 40 * sizeof(Node);

struct File {
    std::string path;
    std::optional<int> value;  // none where the file or a part of it is missing
};

// Numbers, middles naming a number in a sibling folder and tops naming a middle, so that
// nested requests go two levels deep and resolve relative names with "..".
std::vector<File> WriteFiles(const ScratchDirectory& folder) {
    std::vector<File> files;
    auto number = [](int i) -> std::optional<int> {
        return i % missingEvery == 0 ? std::nullopt : std::optional<int>(i);
    };
    // A middle's file is written even if its number is missing, as for m15, so there it is the
    // nested request that fails. m7 is worth 7 + 1000 = 1007.
    auto middle = [&](int i) -> std::optional<int> {
        const std::optional<int> part = number(i % numberCount);
        return part ? std::optional<int>(*part + 1000) : std::nullopt;
    };
    for (int i = 0; i < numberCount; ++i) {
        const std::string name = "numbers/n" + std::to_string(i) + ".txt";
        files.push_back(
            {number(i) ? folder.Write(name, std::to_string(i)) : folder / name, number(i)});
    }
    for (int i = 0; i < middleCount; ++i) {
        const std::string part = "../numbers/n" + std::to_string(i % numberCount) + ".txt";
        files.push_back(
            {folder.Write("middles/m" + std::to_string(i) + ".txt", "ref " + part + " 1000"),
             middle(i)});
    }
    for (int i = 0; i < topCount; ++i) {
        const std::string part = "../middles/m" + std::to_string(i % middleCount) + ".txt";
        const std::optional<int> below = middle(i % middleCount);
        // t7 is worth 1007 + 100000 = 101007, while t15 fails two levels down because n15 has no
        // file.
        files.push_back(
            {folder.Write("tops/t" + std::to_string(i) + ".txt", "ref " + part + " 100000"),
             below ? std::optional<int>(*below + 100000) : std::nullopt});
    }
    return files;
}

TEST(ResourceStressTest, ManyThreadsRequestReleaseAndRequestAgainThenShutDownCleanly) {
    Node::ResetCounts();
    ScratchDirectory folder;
    const std::vector<File> files = WriteFiles(folder);
    FileFetcher fetcher(64 * 1024);
    CountingAllocator parent;
    auto manager = std::make_unique<ResourceManager>(&parent, budget, fetcher);

    ::testing::internal::CaptureStderr();  // every missing file is reported, many times over
    // Each thread writes only its own element, which needs no lock with ints; elements of a
    // vector<bool> may share a byte.
    std::vector<int> wrongValues(threadCount, 0);
    {
        std::vector<std::unique_ptr<Thread>> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.push_back(std::make_unique<Thread>("worker", [&, t] {
                // The fixed seed gives each thread the same picks in every run, so only the
                // interleaving varies.
                std::mt19937 random(t);
                std::uniform_int_distribution<std::size_t> pick(0, files.size() - 1);
                std::vector<ResourceHandle<Node>> kept;
                for (int r = 0; r < requestsPerThread; ++r) {
                    const File& file = files[pick(random)];
                    ResourceHandle<Node> handle(manager.get(), file.path);
                    if (random() % 2 == 0) {
                        const Node* node = handle.Get();
                        const std::optional<int> got =
                            node ? std::optional<int>(node->value) : std::nullopt;
                        // Two empty optionals compare equal, so a null node counts as right
                        // exactly where the file has no value.
                        wrongValues[t] += got != file.value;
                    }
                    if (kept.size() == handlesKeptPerThread) {
                        kept.erase(kept.begin() + random() % kept.size());
                    }
                    kept.push_back(std::move(handle));
                }
            }));
        }
        for (auto& thread : threads) {
            thread->Join();
        }
    }
    // Stderr is still captured here, so whatever shutdown prints is checked as well.
    manager.reset();
    // Only the resource errors may appear; anything else (a sanitizer report) fails.
    std::istringstream errors(::testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(errors, line);) {
        const bool expected = line.rfind("Error opening resource \"", 0) == 0 ||
                              line.rfind("Exception throw creating object '", 0) == 0 ||
                              line.rfind("missing part ", 0) == 0;
        EXPECT_TRUE(expected) << line;
    }

    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(wrongValues[t], 0) << "thread " << t;
    }
    // A Node counts as created at the end of its constructor, and one whose constructor throws is
    // never destroyed, so failed files change neither count. This check keeps the next from
    // passing as 0 == 0.
    EXPECT_GT(Node::destroyed.load(), 0);
    EXPECT_EQ(Node::destroyed.load(), Node::created.load());
    EXPECT_EQ(parent.Live(), 0);
}

}  // namespace
