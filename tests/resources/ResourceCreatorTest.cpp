/*
 * Each test writes small text files and requests them from a ResourceCreator, which fetches each
 * file, has a worker build an int from it and hands the int, or null, to a callback. A file
 * reading "gate" stops its worker inside the factory, so that later requests pile up in the queue
 * and the order of their creation can be checked once the gate opens. Factory and fixture state is
 * touched from several threads, so it stays behind mutexes and is read as copies, while the tests
 * poll for progress instead of sleeping.
 */
#include "resources/ResourceCreator.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/resources/ResourceTestSupport.h"

namespace {

// Builds an int holding the file's first number and notes the order of creations. A file
// reading "gate" holds its worker until the test opens the gate.
class RecordingFactory final : public TypedResourceFactory<int> {
public:
    // The word is noted before anything can block or throw, so the recorded order is that in which
    // creations start, and failed ones are in it too.
    void Create(void* memory, std::istream& in) override {
        std::string word;
        in >> word;
        {
            // This lock ends with its block because the gate branch takes the same mutex again,
            // which is not recursive.
            std::lock_guard hold(mutex);
            order.push_back(word);
        }
        if (word == "throw-int") {
            // An int is no std::exception, so the catcher has no message to report.
            throw 42;
        }
        if (word == "gate") {
            std::unique_lock hold(mutex);
            gateEntered = true;
            changed.notify_all();
            // Waiting lets go of the mutex, so OpenGate and GateEntered can take it meanwhile. A
            // gate that is already open lets the worker straight through.
            changed.wait(hold, [this] { return gateOpen; });
        }
        // The gate's word must not reach std::stoi, which throws on text that does not start with
        // a number.
        new (memory) int(word == "gate" ? 0 : std::stoi(word));
    }

    // Once open the gate stays open, so the fixture's destructor may open it a second time.
    void OpenGate() {
        std::lock_guard hold(mutex);
        gateOpen = true;
        changed.notify_all();
    }
    bool GateEntered() {
        std::lock_guard hold(mutex);
        return gateEntered;
    }
    std::vector<std::string> Order() {
        std::lock_guard hold(mutex);
        return order;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool gateEntered = false;
    bool gateOpen = false;
    std::vector<std::string> order;
};

class ResourceCreatorTest : public ::testing::Test {
protected:
    using Process = ResourceCreator::CreationProcess;

    // The order matters. A test that stopped early may have left a worker at the gate, so that
    // opens first; the processes point to the creator, so they go before it; and the results are
    // freed last, when no callback can add to them.
    ~ResourceCreatorTest() override {
        factory.OpenGate();
        processes.clear();
        creator.reset();
        // Objects handed to callbacks are the test's to free.
        for (const auto& [name, object] : Results()) {
            // A failed creation is recorded as null and has nothing to destroy.
            if (object != nullptr) {
                factory.Destroy(object);
                allocator.Free(object);
            }
        }
    }

    // Requests the file holding `content` under the name `name`.
    Process& Request(const std::string& name, const std::string& content) {
        const std::string path = folder.Write(name, content);
        // The process lives on the heap, so the returned reference stays good when the vector
        // grows. Removing the last element destroys, and so cancels, the latest request.
        processes.push_back(std::make_unique<Process>(creator.get(), path, &factory,
                                                      [this, name](Process*, void* object) {
                                                          std::lock_guard hold(resultsLock);
                                                          results.emplace(name, object);
                                                      }));
        return *processes.back();
    }

    std::multimap<std::string, void*> Results() {
        std::lock_guard hold(resultsLock);
        return results;
    }
    // Failures count as well, since their callbacks record a null.
    bool Finished(std::size_t count) {
        return WaitUntil([&] { return Results().size() == count; });
    }

    ScratchDirectory folder;
    FileFetcher fetcher{100000};
    CountingAllocator allocator;
    RecordingFactory factory;
    // The creator is given pointers to the fetcher and the allocator, so it is declared after
    // both.
    std::unique_ptr<ResourceCreator> creator =
        std::make_unique<ResourceCreator>(&fetcher, &allocator);
    std::vector<std::unique_ptr<Process>> processes;

private:
    std::mutex resultsLock;
    // A multimap, so that a callback run twice for one name would show as two entries.
    std::multimap<std::string, void*> results;
};

TEST_F(ResourceCreatorTest, WorkersStartOnDemandAndCreateOneAtATime) {
    EXPECT_EQ(creator->WorkerCount(), 0u);
    Request("gate.txt", "gate");
    ASSERT_TRUE(WaitUntil([&] { return factory.GateEntered(); }));
    EXPECT_EQ(creator->WorkerCount(), 1u);

    Request("a.txt", "1");
    // The gate's own request has left the queue, so the one counted is a.txt, loaded and waiting
    // for a worker.
    ASSERT_TRUE(WaitUntil([&] { return creator->QueuedCount() == 1; }));
    EXPECT_EQ(creator->WorkerCount(), 1u) << "a creation that is not blocked admits no other";
    EXPECT_EQ(Results().size(), 0u);

    factory.OpenGate();
    ASSERT_TRUE(Finished(2));
    EXPECT_EQ(factory.Order(), (std::vector<std::string>{"gate", "1"}));
    EXPECT_EQ(creator->WorkerCount(), 1u);
    EXPECT_EQ(*static_cast<int*>(Results().find("a.txt")->second), 1);
    creator->WaitIdle();
    EXPECT_TRUE(creator->IsIdle());
}

TEST_F(ResourceCreatorTest, WaitedForProcessIsCreatedBeforeEarlierOnes) {
    Request("gate.txt", "gate");
    ASSERT_TRUE(WaitUntil([&] { return factory.GateEntered(); }));
    Request("a.txt", "1");
    Process& waitedBeforeArrival = Request("b.txt", "2");
    // Called straight after the request, when the file may still be loading, so the wait has to be
    // remembered until the process reaches the queue.
    creator->BeginWait(&waitedBeforeArrival, std::this_thread::get_id());
    Request("c.txt", "3");
    Process& waitedWhileQueued = Request("d.txt", "4");
    // All four must have arrived before the gate opens, or the order would depend on which file
    // loaded first.
    ASSERT_TRUE(WaitUntil([&] { return creator->QueuedCount() == 4; }));
    creator->BeginWait(&waitedWhileQueued, std::this_thread::get_id());

    factory.OpenGate();
    ASSERT_TRUE(Finished(5));
    creator->EndWait(&waitedBeforeArrival, std::this_thread::get_id());
    creator->EndWait(&waitedWhileQueued, std::this_thread::get_id());
    const std::vector<std::string> order = factory.Order();
    ASSERT_EQ(order.size(), 5u);
    // The latest waited-for process goes first: gate, 4, 2, and then 1 and 3, whose order is left
    // unchecked.
    EXPECT_EQ(order[1], "4");
    EXPECT_EQ(order[2], "2");
}

TEST_F(ResourceCreatorTest, CancelledProcessNeverCompletes) {
    Request("gate.txt", "gate");
    ASSERT_TRUE(WaitUntil([&] { return factory.GateEntered(); }));
    Request("queued.txt", "1");
    ASSERT_TRUE(WaitUntil([&] { return creator->QueuedCount() == 1; }));
    processes.pop_back();
    // Read without polling: the process is out of the queue by the time its destructor returns.
    EXPECT_EQ(creator->QueuedCount(), 0u);

    // Cancelled at once: the file may be loading, loaded or noticed by the opener.
    constexpr int earlyCancels = 50;
    // The only worker is still held at the gate, so none of these can be built before it is
    // cancelled.
    for (int i = 0; i < earlyCancels; ++i) {
        Request("early" + std::to_string(i) + ".txt", "7");
        processes.pop_back();
    }
    factory.OpenGate();
    creator->WaitIdle();
    const auto results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.begin()->first, "gate.txt");
    // The one live block is the gate's int; the cancelled requests left no memory behind.
    EXPECT_EQ(allocator.Live(), 1);
}

TEST_F(ResourceCreatorTest, FailuresCompleteWithNullAndReport) {
    const std::string missing = folder / "missing.txt";
    ::testing::internal::CaptureStderr();
    Request("odd.txt", "throw-int");
    processes.push_back(
        std::make_unique<Process>(creator.get(), missing, &factory,
                                  [](Process*, void* object) { EXPECT_EQ(object, nullptr); }));
    Request("bad.txt", "twelve");
    // The missing file has a callback of its own that records nothing, so only odd.txt and bad.txt
    // are counted.
    ASSERT_TRUE(Finished(2));
    creator->WaitIdle();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    for (const auto& [name, object] : Results()) {
        EXPECT_EQ(object, nullptr) << name;
    }
    // The three reports may come in any order, so each is searched for by itself.
    EXPECT_NE(errors.find("Exception throw creating object '" + (folder / "odd.txt") +
                          "':\nunknown exception\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(
        errors.find("Error opening resource \"" + missing + "\": No such file or directory.\n"),
        std::string::npos)
        << errors;
    // "stoi" is the whole text of the exception the standard library throws for "twelve".
    EXPECT_NE(
        errors.find("Exception throw creating object '" + (folder / "bad.txt") + "':\nstoi\n"),
        std::string::npos)
        << errors;
    EXPECT_EQ(allocator.Live(), 0);
}

// The test's thread is not running a creation, so there is no requester's folder to resolve
// against and both names come back unchanged.
TEST_F(ResourceCreatorTest, RelativeNamesResolveOnlyFromInsideACreation) {
    EXPECT_EQ(creator->ResolveName("part.txt", std::this_thread::get_id()), "part.txt");
    EXPECT_EQ(creator->ResolveName("/abs/part.txt", std::this_thread::get_id()), "/abs/part.txt");
}

}  // namespace
