/*
 * Requests small text files through ResourceHandles and checks what the ResourceManager shares,
 * keeps, evicts and forgets. A Node file holds either a number or "ref", the name of another file
 * and a number to add to that file's value, which makes one creation request another. Get waits
 * for the creation and gives the object or null, so the tests call it before they look at counts
 * or bytes. Evicted objects are destroyed on another thread, and those checks poll. After each
 * fixture test the manager is shut down, and no block may remain with the parent allocator.
 */
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "resources/ResourceHandle.h"
#include "tests/resources/ResourceTestSupport.h"

namespace {

// Far more than the few small objects of a test need, so nothing is evicted under it.
constexpr std::size_t largeBudget = 100000000;

// A type without a stream constructor, built by a factory of its own through the trait.
struct Doubled {
    int value;
};

class DoubledFactory final : public TypedResourceFactory<Doubled> {
public:
    // A Doubled asks for no further resources, so the manager is not kept.
    explicit DoubledFactory(ResourceManager*) {}
    // A file reading 7 gives 14, which tells a Doubled from a Node of the same file. Text that is
    // no number leaves 0 and does not fail.
    void Create(void* memory, std::istream& in) override {
        int read = 0;
        in >> read;
        new (memory) Doubled{2 * read};
    }
};

}  // namespace

// A specialization has to stand in a namespace enclosing the template, so the unnamed namespace is
// closed around it. It also has to come before the first use of ResourceHandle<Doubled>.
template <>
struct ResourceFactoryOf<Doubled> {
    using Type = DoubledFactory;
};

namespace {

class ResourceManagerTest : public ::testing::Test {
protected:
    // The counts are static and would otherwise carry over from the test before.
    ResourceManagerTest() { Node::ResetCounts(); }

    // The test's own handles are gone by now, so shutdown has to destroy every Node that is left
    // and give all memory back.
    ~ResourceManagerTest() override {
        manager.reset();
        EXPECT_EQ(parent.Live(), 0) << "memory left with the parent allocator at shutdown";
        EXPECT_EQ(Node::destroyed.load(), Node::created.load());
    }

    // Each test picks its own budget, and has to call this before Handle, as the manager is null
    // until then.
    void StartManager(std::size_t budget) {
        manager = std::make_unique<ResourceManager>(&parent, budget, fetcher);
    }
    ResourceHandle<Node> Handle(const std::string& path) {
        return ResourceHandle<Node>(manager.get(), path);
    }

    ScratchDirectory folder;
    FileFetcher fetcher{10000000};
    CountingAllocator parent;
    // Declared after the fetcher and the parent allocator, both of which it uses until it is
    // destroyed.
    std::unique_ptr<ResourceManager> manager;
};

TEST_F(ResourceManagerTest, HandlesOfOnePathShareOneObject) {
    StartManager(largeBudget);
    const std::string path = folder.Write("seven.txt", "7");
    ResourceHandle<Node> first = Handle(path);
    ResourceHandle<Node> second = Handle(path);  // most likely before creation finished
    ResourceHandle<Node> copy = first;
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first.Get()->value, 7);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(copy.Get(), first.Get());
    EXPECT_TRUE(first.IsReady());
    // Three handles, one creation.
    EXPECT_EQ(Node::created, 1);
}

TEST_F(ResourceManagerTest, NamesSpelledDifferentlyForOneFileShareOneEntry) {
    StartManager(largeBudget);
    const std::string path = folder.Write("seven.txt", "7");
    const std::string base = folder / "";  // ends in a separator
    // The folder "sub" does not exist, so the file system could not open the names that pass
    // through it. They only work if the manager shortens them as text before looking them up.
    const std::string spellings[] = {
        base + "./seven.txt",        base + "/seven.txt",   base + "sub/../seven.txt",
        base + "sub/./../seven.txt", base + ".//seven.txt",
    };
    ResourceHandle<Node> plain = Handle(path);
    ASSERT_NE(plain.Get(), nullptr);
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Handle(spelling).Get(), plain.Get());
    }
    EXPECT_EQ(Node::created, 1);
}

TEST_F(ResourceManagerTest, EmptyHandleHoldsNothing) {
    StartManager(largeBudget);
    ResourceHandle<Node> empty;
    ResourceHandle<Node> copy = empty;
    EXPECT_TRUE(copy.IsEmpty());
    // An empty handle has nothing to wait for, so it is ready at once, with a null object.
    EXPECT_TRUE(copy.IsReady());
    EXPECT_EQ(copy.Get(), nullptr);
}

TEST_F(ResourceManagerTest, ReleasedResourceIsReusedWithoutSecondRead) {
    StartManager(largeBudget);
    const std::string path = folder.Write("seven.txt", "7");
    ResourceHandle<Node> handle = Handle(path);
    // Kept for its address only; it is not read after the handle lets go.
    const Node* object = handle.Get();
    handle.Reset();
    ResourceHandle<Node> again = Handle(path);
    EXPECT_EQ(again.Get(), object);
    // The equal address alone could be memory used again for a new object; the count shows that
    // nothing was built a second time.
    EXPECT_EQ(Node::created, 1);
}

TEST_F(ResourceManagerTest, HandleGivenAnotherResourceGetsTheNewObject) {
    StartManager(largeBudget);
    ResourceHandle<Node> handle = Handle(folder.Write("seven.txt", "7"));
    ResourceHandle<Node> other = Handle(folder.Write("eight.txt", "8"));
    ASSERT_EQ(handle.Get()->value, 7);
    ASSERT_EQ(other.Get()->value, 8);
    // std::swap moves through a temporary, so a handle must take over the other's object together
    // with its resource and not go on returning the one it had before.
    std::swap(handle, other);
    EXPECT_EQ(handle.Get()->value, 8);
    EXPECT_EQ(other.Get()->value, 7);
    ResourceHandle<Node> moved = std::move(handle);
    EXPECT_EQ(moved.Get()->value, 8);
    EXPECT_EQ(handle.Get(), nullptr);
    other.Reset();
    EXPECT_EQ(other.Get(), nullptr);
}

TEST_F(ResourceManagerTest, BudgetEvictsLeastRecentlyReleasedOnDestroyThread) {
    // Room for two and a half Nodes: two fit, and a third needs one to be evicted.
    StartManager(2 * sizeof(Node) + sizeof(Node) / 2);
    const std::string a = folder.Write("a.txt", "1");
    const std::string b = folder.Write("b.txt", "2");
    const std::string c = folder.Write("c.txt", "3");
    ResourceHandle<Node> first = Handle(a);
    ResourceHandle<Node> second = Handle(b);
    const Node* secondObject = second.Get();
    ASSERT_NE(first.Get(), nullptr);
    // Releasing a before b makes a the least recently released, and so the one to go.
    first.Reset();
    second.Reset();

    ResourceHandle<Node> third = Handle(c);
    ASSERT_NE(third.Get(), nullptr);
    // Destruction happens on a thread of its own, possibly after the third object is already
    // there.
    ASSERT_TRUE(WaitUntil([] { return Node::destroyed == 1; }));
    EXPECT_FALSE(Node::DestroyedOn(std::this_thread::get_id()));
    EXPECT_EQ(manager->BytesInUse(), 2 * sizeof(Node));

    ResourceHandle<Node> secondAgain = Handle(b);
    EXPECT_EQ(secondAgain.Get(), secondObject) << "the more recently released one stays";
    // With b and c both held nothing can be evicted, so a is read again and the manager goes over
    // its budget.
    ResourceHandle<Node> firstAgain = Handle(a);
    ASSERT_NE(firstAgain.Get(), nullptr);
    EXPECT_EQ(firstAgain.Get()->value, 1);
    // One creation each for a, b and c, and a second one for a.
    EXPECT_EQ(Node::created, 4);
}

TEST_F(ResourceManagerTest, AllocationProceedsOverBudgetWhenNothingIsEvictable) {
    // Not even one Node fits, yet both requests must succeed: waiting for room would last as long
    // as the handles are held.
    StartManager(sizeof(Node) / 2);
    ResourceHandle<Node> first = Handle(folder.Write("a.txt", "1"));
    ResourceHandle<Node> second = Handle(folder.Write("b.txt", "2"));
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(manager->BytesInUse(), 2 * sizeof(Node));
}

TEST_F(ResourceManagerTest, MissingFileFailsOnceAndTheFailureIsRemembered) {
    StartManager(largeBudget);
    const std::string path = folder / "missing.txt";
    ::testing::internal::CaptureStderr();
    ResourceHandle<Node> handle = Handle(path);
    EXPECT_EQ(handle.Get(), nullptr);
    ResourceHandle<Node> again = Handle(path);
    // Ready without a call to Get, because the answer comes from the remembered failure.
    EXPECT_TRUE(again.IsReady());
    EXPECT_EQ(again.Get(), nullptr);
    EXPECT_EQ(again.Failure(), "the file is missing or cannot be read");
    // The whole captured text is compared, so a second attempt to open the file would show as a
    // second line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error opening resource \"" + path + "\": No such file or directory.\n");
}

TEST_F(ResourceManagerTest, ThrowingCreationReportsAndGivesMemoryBack) {
    StartManager(largeBudget);
    const std::string path = folder.Write("banana.txt", "banana");
    ::testing::internal::CaptureStderr();
    ResourceHandle<Node> handle = Handle(path);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(handle.Failure(), "not a number: 'banana'");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Exception throw creating object '" + path + "':\nnot a number: 'banana'\n");
    // Checked without polling: the failed object's memory is back, with the manager and with its
    // parent, by the time Get has returned.
    EXPECT_EQ(manager->BytesInUse(), 0u);
    EXPECT_EQ(parent.Live(), 0);
}

TEST_F(ResourceManagerTest, NestedRequestResolvesAgainstTheRequestersFolder) {
    StartManager(largeBudget);
    // A decoy beside the models folder: resolving against the wrong folder would give 1010 instead
    // of 5 + 10 = 15.
    folder.Write("part.txt", "1000");
    const std::string whole = folder.Write("models/whole.txt", "ref part.txt 10");
    folder.Write("models/part.txt", "5");
    ResourceHandle<Node> handle = Handle(whole);
    ASSERT_NE(handle.Get(), nullptr);
    EXPECT_EQ(handle.Get()->value, 15);
}

TEST_F(ResourceManagerTest, NestedChainTwoLevelsDeep) {
    StartManager(largeBudget);
    const std::string top = folder.Write("top.txt", "ref level1/middle.txt 100");
    folder.Write("level1/middle.txt", "ref level2/bottom.txt 10");
    folder.Write("level1/level2/bottom.txt", "1");
    ResourceHandle<Node> handle = Handle(top);
    ASSERT_NE(handle.Get(), nullptr);
    // 1 + 10 + 100. The bottom file is found only if its name is resolved from level1, the folder
    // of the middle file, and not from that of the top one.
    EXPECT_EQ(handle.Get()->value, 111);
}

TEST_F(ResourceManagerTest, NestedRequestForMissingFileFailsTheRequester) {
    StartManager(largeBudget);
    const std::string top = folder.Write("top.txt", "ref absent.txt 1");
    ::testing::internal::CaptureStderr();
    ResourceHandle<Node> handle = Handle(top);
    EXPECT_EQ(handle.Get(), nullptr);
    // The part's error comes first, since its requester can only fail after learning that the part
    // is missing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error opening resource \"" + (folder / "absent.txt") +
                  "\": No such file or directory.\nException throw creating object '" + top +
                  "':\nmissing part absent.txt\n");
}

TEST_F(ResourceManagerTest, TwoRequestersNamingOneFileShareOneCountedEntry) {
    // Room for four and a half Nodes: a, b and their library take three, x makes four, and y
    // forces an eviction.
    StartManager(4 * sizeof(Node) + sizeof(Node) / 2);
    const std::string a = folder.Write("models/a.txt", "ref library.txt 1");
    const std::string b = folder.Write("models/b.txt", "ref ./library.txt 2");
    folder.Write("models/library.txt", "7");
    ResourceHandle<Node> first = Handle(a);
    ResourceHandle<Node> second = Handle(b);
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(first.Get()->value, 8);
    EXPECT_EQ(second.Get()->value, 9);
    // The two files spell the library's name differently and still get the same object, hence
    // three creations and not four.
    EXPECT_EQ(first.Get()->child.Get(), second.Get()->child.Get());
    EXPECT_EQ(Node::created, 3);

    // Evicting the first requester drops one of the library's two references; the second
    // requester still holds it.
    first.Reset();
    ResourceHandle<Node> x = Handle(folder.Write("x.txt", "0"));
    ResourceHandle<Node> y = Handle(folder.Write("y.txt", "0"));
    ASSERT_NE(x.Get(), nullptr);
    ASSERT_NE(y.Get(), nullptr);
    // Exactly one Node goes, the unheld first requester. The library must outlive it, as the next
    // line reads it through the second.
    ASSERT_TRUE(WaitUntil([] { return Node::destroyed == 1; }));
    EXPECT_EQ(second.Get()->child.Get()->value, 7);
}

// The kind is part of what identifies an entry; otherwise one of the handles would get an object
// of the wrong type.
TEST_F(ResourceManagerTest, OneFileRequestedAsTwoKindsKeepsTwoEntries) {
    StartManager(largeBudget);
    const std::string path = folder.Write("seven.txt", "7");
    ResourceHandle<Node> node = Handle(path);
    ResourceHandle<Doubled> doubled(manager.get(), path);
    ASSERT_NE(node.Get(), nullptr);
    ASSERT_NE(doubled.Get(), nullptr);
    EXPECT_EQ(node.Get()->value, 7);
    EXPECT_EQ(doubled.Get()->value, 14);
}

TEST_F(ResourceManagerTest, ForgottenFileIsReadAgainWhileHoldersKeepTheOldObject) {
    StartManager(largeBudget);
    const std::string path = folder.Write("seven.txt", "7");
    ResourceHandle<Node> old = Handle(path);
    ResourceHandle<Doubled> oldDoubled(manager.get(), path);
    ASSERT_EQ(old.Get()->value, 7);
    ASSERT_EQ(oldDoubled.Get()->value, 14);

    folder.Write("seven.txt", "8");
    // One call, with the path spelled another way, drops the file's entries of both kinds.
    manager->Forget(folder / "sub/../seven.txt");
    ResourceHandle<Node> fresh = Handle(path);
    ASSERT_NE(fresh.Get(), nullptr);
    EXPECT_EQ(fresh.Get()->value, 8);
    // Twice the new 8; an entry that was still remembered would give 14.
    EXPECT_EQ(ResourceHandle<Doubled>(manager.get(), path).Get()->value, 16);
    EXPECT_EQ(old.Get()->value, 7);

    // Nobody can ask for the old objects again, so they go as their last holders let go.
    const std::size_t bytesWithOld = manager->BytesInUse();
    old.Reset();
    oldDoubled.Reset();
    // Read at once after the resets: unlike released objects that can still be asked for, these
    // are not kept for later use.
    EXPECT_EQ(manager->BytesInUse(), bytesWithOld - sizeof(Node) - sizeof(Doubled));
    // Letting go of the old object must not disturb the newer entry under the same name.
    EXPECT_EQ(Handle(path).Get(), fresh.Get());
}

TEST_F(ResourceManagerTest, ForgettingDropsAnUnheldObjectAndRetriesARememberedFailure) {
    StartManager(largeBudget);
    const std::string kept = folder.Write("kept.txt", "1");
    // The temporary handle dies at the end of the statement, leaving a Node that nobody holds but
    // that still counts towards the bytes in use.
    Handle(kept).Get();
    ASSERT_EQ(manager->BytesInUse(), sizeof(Node));
    manager->Forget(kept);
    EXPECT_EQ(manager->BytesInUse(), 0u);

    const std::string path = folder / "later.txt";
    ::testing::internal::CaptureStderr();
    ResourceHandle<Node> failed = Handle(path);
    // Waits for the failure, so that the file written below cannot be found by this first request.
    EXPECT_EQ(failed.Get(), nullptr);
    ::testing::internal::GetCapturedStderr();
    folder.Write("later.txt", "5");
    manager->Forget(path);
    ResourceHandle<Node> found = Handle(path);
    ASSERT_NE(found.Get(), nullptr);
    EXPECT_EQ(found.Get()->value, 5);
    // Forgetting affects later requests only; a handle that has already failed stays failed.
    EXPECT_EQ(failed.Get(), nullptr);
}

}  // namespace

namespace {

// Takes back at its own end whatever was never freed, so that a test may leave objects behind.
class ReclaimingAllocator final : public ThreadSafeAllocator {
public:
    // Gives back raw memory without running any destructors, so an object left behind is not
    // counted as destroyed.
    ~ReclaimingAllocator() {
        for (void* block : blocks) {
            std::free(block);
        }
    }
    // Locked because the manager may allocate and free on its own threads. If malloc fails, the
    // null goes into the set, where freeing it does no harm.
    void* Allocate(std::size_t size) override {
        std::lock_guard hold(lock);
        void* block = std::malloc(size);
        blocks.insert(block);
        return block;
    }
    void Free(void* pointer) override {
        std::lock_guard hold(lock);
        blocks.erase(pointer);
        std::free(pointer);
    }

private:
    std::mutex lock;
    std::set<void*> blocks;
};

TEST(ResourceManagerShutdownTest, LeakedHandleDoesNotKeepShutdownWaiting) {
    // There is no fixture here to reset the counts.
    Node::ResetCounts();
    ScratchDirectory folder;
    FileFetcher fetcher(10000);
    ReclaimingAllocator parent;
    // Plain bytes, so no destructor runs for the handle built in them and its hold on the resource
    // is never given up.
    alignas(ResourceHandle<Node>) unsigned char leaked[sizeof(ResourceHandle<Node>)];
    {
        ResourceManager manager(&parent, largeBudget, fetcher);
        // Declared after the manager, so it lets go just before the manager shuts down at the end
        // of the block.
        ResourceHandle<Node> released(&manager, folder.Write("released.txt", "1"));
        ASSERT_NE(released.Get(), nullptr);
        auto* handle = new (leaked) ResourceHandle<Node>(&manager, folder.Write("kept.txt", "2"));
        ASSERT_NE(handle->Get(), nullptr);
    }
    // Only the released Node is destroyed. The one still held is left alone, and its memory goes
    // back when the parent allocator ends.
    EXPECT_EQ(Node::destroyed, 1) << "the released object is still destroyed";
}

}  // namespace
