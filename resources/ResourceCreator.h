#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Allocator.h"
#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceFactory.h"

class ResourceCreatorWorker;
class Thread;

// Turns resource requests into objects: asks the fetcher for each file and, once its bytes
// have arrived, runs the request's factory on a creation worker, placing the object in the
// allocator's memory. Only one creation runs unblocked at a time; when every running creation
// waits for another resource, one more may start, on a new worker if none is free. Workers
// are started on demand and kept until shutdown.
//
// Lock order: `lock`, then the opened queue's mutex or the fetcher's locks. Completion
// callbacks run holding `lock` and may take only locks that never lead back to it.
class ResourceCreator {
public:
    class CreationProcess;

    ResourceCreator(FileFetcher* fetcher, Allocator* allocator);
    // Stops the workers, then the opener thread. Every process must be gone.
    ~ResourceCreator();
    ResourceCreator(const ResourceCreator&) = delete;
    ResourceCreator& operator=(const ResourceCreator&) = delete;

    // The path a request by `requester` for `name` refers to: a relative name asked for from
    // inside another resource's creation is taken relative to that resource's directory.
    std::string ResolveName(const std::string& name, std::thread::id requester);
    // The path of the resource the worker on `thread` is creating; empty on any other thread.
    std::string NameInCreation(std::thread::id thread);

    // Called around a wait for `process` by `thread`. A waiting worker counts as blocked,
    // which admits one more creation, and a waited-for process is created first.
    void BeginWait(CreationProcess* process, std::thread::id thread);
    void EndWait(CreationProcess* process, std::thread::id thread);

    // No process is registered and unfinished.
    bool IsIdle();
    void WaitIdle();
    std::size_t WorkerCount();
    // Processes whose file has arrived, waiting for a worker.
    std::size_t QueuedCount();

private:
    friend class ResourceCreatorWorker;

    struct CreationJob;
    struct WorkerSlot;

    void Register(CreationProcess* process);
    void NoticeFileLoaded(CreationProcess* process);
    void RunOpener();
    void Open(CreationProcess* process);
    void FailOpening(CreationProcess* process);
    void QueueForCreation(CreationProcess* process);
    void WakeOrAddWorker();
    void AddWorker();
    void RunWorker(std::size_t index);
    // Null for a stop marker; otherwise the worker's own job, filled in.
    CreationJob* TakeJob(std::size_t index);
    void Create(CreationJob& job);
    // Hands worker `index`'s created object over and frees the worker for the next job.
    void Finish(std::size_t index);
    // The slot of the worker running on `thread` while it creates; null otherwise.
    WorkerSlot* CreatingWorker(std::thread::id thread);
    void Cancel(CreationProcess* process);
    void CountFinished();

    FileFetcher* fetcher;
    Allocator* allocator;

    Mutex lock;  // guards everything below up to the opened queue
    std::vector<std::unique_ptr<WorkerSlot>> workers;       // index = worker number
    std::map<std::thread::id, std::size_t> workerOfThread;  // every running worker
    ConditionVariable workAvailable;
    ConditionVariable idle;
    int blockedWorkers = 0;
    int activeCreations = 0;
    std::list<CreationProcess*> creationQueue;  // null is a stop marker
    bool stopping = false;
    int outstanding = 0;

    Mutex openedLock;  // guards openedQueue and every process's noticePending
    std::deque<CreationProcess*> openedQueue;  // null ends the opener thread
    ConditionVariable openedAvailable;
    std::unique_ptr<Thread> openerThread;
};

// One request for a resource. Constructing it requests the file; destroying it cancels
// whatever is still in progress. Its callback runs exactly once, with the object or with null
// on failure, unless the process is destroyed first; it runs holding the creator's lock.
class ResourceCreator::CreationProcess {
public:
    using Callback = std::function<void(CreationProcess*, void* object)>;

    // `name` is used as given (see ResolveName); `factory` stays the caller's.
    CreationProcess(ResourceCreator* creator, std::string name, ResourceFactory* factory,
                    Callback onDone);
    // The caller must not hold the allocator's lock while a worker may still be creating
    // this process: an object finished after cancellation is destroyed and freed here.
    ~CreationProcess();
    CreationProcess(const CreationProcess&) = delete;
    CreationProcess& operator=(const CreationProcess&) = delete;

    const std::string& Name() const { return name; }
    // Why creation failed, for the callback given null: what the reader or the factory said,
    // or that the file could not be read. Empty otherwise.
    const std::string& Failure() const { return failure; }

private:
    friend class ResourceCreator;

    ResourceCreator* creator;
    ResourceFactory* factory;
    Callback onDone;
    std::unique_ptr<FileFetcher::FileLoad> load;
    std::list<CreationProcess*>::iterator queuePosition;
    bool queued = false;
    bool noticePending = false;
    ConditionVariable noticeHandled;
    ConditionVariable finished;
    CreationJob* job = nullptr;
    std::string name;
    std::string failure;
    int waiters = 0;
    bool done = false;
    bool cancelled = false;
    void* abandonedObject = nullptr;  // finished by a worker after cancellation
};
