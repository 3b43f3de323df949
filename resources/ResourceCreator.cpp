/*
 * Turns files into objects on threads of its own. A process asks the fetcher for its file on
 * registration; the loaded file passes through an opener thread to the creation queue, and a
 * worker has the factory build the object and hands it to the process's callback. A worker starts
 * a creation only when every creation under way is blocked waiting for another process, and a
 * worker is added only when none is free. `lock` guards the creation queue, the worker slots and
 * the counts, and `openedLock` the notices of loaded files. Callbacks run with `lock` held.
 */
#include "resources/ResourceCreator.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <istream>
#include <utility>

#include "foundation/Thread.h"
#include "resources/MemoryStreamBuffer.h"

// What a worker needs while it creates without holding `lock`: TakeJob fills it in under the lock,
// and Finish takes the object or the failure out under it again.
struct ResourceCreator::CreationJob {
    CreationProcess* process = nullptr;
    ResourceFactory* factory = nullptr;
    FileFetcher::FileLoad* load = nullptr;
    void* object = nullptr;
    std::string failure;  // set by a creation that throws
};

struct ResourceCreator::WorkerSlot {
    std::unique_ptr<ResourceCreatorWorker> worker;
    bool blocked = false;
    // Set from TakeJob to Finish, also while the worker is blocked; null means the worker is idle.
    // Guarded by `lock`.
    CreationProcess* current = nullptr;
    CreationJob job;  // the worker's, reused for every process it creates
};

// Owns one creation worker thread.
class ResourceCreatorWorker {
public:
    ResourceCreatorWorker(ResourceCreator* creator, std::size_t index)
        : creator(creator),
          index(index),
          // "create-N", counted from 1.
          thread(std::make_unique<Thread>("create-" + std::to_string(index + 1),
                                          [this] { this->creator->RunWorker(this->index); })) {}
    virtual ~ResourceCreatorWorker() { thread->Join(); }

private:
    ResourceCreator* creator;
    std::size_t index;
    // Last, because the thread starts at once and reads the creator and index above.
    std::unique_ptr<Thread> thread;
};

namespace {

void ReportOpeningFailure(const std::string& name, const std::string& reason) {
    std::cerr << "Error opening resource \"" + name + "\": " + reason + ".\n" << std::flush;
}

void ReportCreationFailure(const std::string& name, const std::string& what) {
    std::cerr << "Exception throw creating object '" + name + "':\n" + what + "\n" << std::flush;
}

constexpr const char* unknownExceptionText = "unknown exception";
constexpr const char* unreadableText = "the file is missing or cannot be read";

}  // namespace

// Starts only the opener. The first worker comes with the first process queued, when
// WakeOrAddWorker finds 0 active creations and 0 workers.
ResourceCreator::ResourceCreator(FileFetcher* fetcher, Allocator* allocator)
    : fetcher(fetcher),
      allocator(allocator),
      openerThread(std::make_unique<Thread>("open", [this] { RunOpener(); })) {}

ResourceCreator::~ResourceCreator() {
    {
        ScopedLock hold(lock);
        for (std::size_t i = 0; i < workers.size(); ++i) {
            QueueForCreation(nullptr);
        }
        // Set only after the loop: a worker added while the markers are being queued raises
        // workers.size(), so the loop counts it already, and AddWorker would queue a second marker
        // for it.
        stopping = true;
    }
    for (;;) {
        std::unique_ptr<WorkerSlot> slot;
        {
            ScopedLock hold(lock);
            if (workers.empty()) {
                break;
            }
            slot = std::move(workers.back());
            workers.pop_back();
        }
        slot.reset();  // joins the worker, which needs `lock` to reach its stop marker
    }
    {
        ScopedLock hold(openedLock);
        // The null entry ends the opener once it has handled the notices queued before it.
        openedQueue.push_back(nullptr);
        openedAvailable.NotifyAll();
    }
    openerThread->Join();
}

// Takes a relative name requested during a creation as relative to the directory of the file being
// created: "house.mtl" asked for while creating "models/house.obj" becomes "models/house.mtl". On
// other threads the name stays as it is.
std::string ResourceCreator::ResolveName(const std::string& name, std::thread::id requester) {
    // A rooted name starts with a separator here; telling so by the first character spares
    // every request taking its path apart into elements.
    if (!name.empty() && name.front() == std::filesystem::path::preferred_separator) {
        return name;
    }
    ScopedLock hold(lock);
    const WorkerSlot* worker = CreatingWorker(requester);
    if (worker == nullptr) {
        return name;
    }
    return (std::filesystem::path(worker->current->name).parent_path() / name).string();
}

std::string ResourceCreator::NameInCreation(std::thread::id thread) {
    ScopedLock hold(lock);
    const WorkerSlot* worker = CreatingWorker(thread);
    return worker == nullptr ? std::string() : worker->current->name;
}

// Has to be paired with EndWait on the same thread. If a worker waits in the middle of a creation,
// the process it waits for may need a worker too, so the waiting one stops counting as active.
void ResourceCreator::BeginWait(CreationProcess* process, std::thread::id thread) {
    ScopedLock hold(lock);
    if (WorkerSlot* worker = CreatingWorker(thread)) {
        // The waiting worker holds its own file's buffer until the wait ends.
        if (process->load != nullptr) {
            process->load->Hurry();
        }
        worker->blocked = true;
        ++blockedWorkers;
        if (activeCreations - blockedWorkers <= 0) {
            // With one worker creating a model that waits for its material library, 1 active - 1
            // blocked = 0 and 1 active == 1 worker, so a second is added. With an idle worker
            // left, waking it is enough.
            if (activeCreations == static_cast<int>(workers.size())) {
                AddWorker();
            } else if (!creationQueue.empty()) {
                workAvailable.NotifyAll();
            }
        }
    }
    ++process->waiters;
    // Somebody now waits for it: it goes ahead of everything nobody waits for.
    if (process->queued) {
        creationQueue.splice(creationQueue.begin(), creationQueue, process->queuePosition);
    }
}

// The worker resumes at once, even if another creation has started meanwhile, so more than one may
// run for a while; TakeJob starts no more until all those running are finished or blocked.
void ResourceCreator::EndWait(CreationProcess* process, std::thread::id thread) {
    ScopedLock hold(lock);
    if (WorkerSlot* worker = CreatingWorker(thread)) {
        worker->blocked = false;
        --blockedWorkers;
    }
    --process->waiters;
}

// Null for a thread that is no worker or has no creation in hand. The caller holds `lock`, and the
// slot may be used only while it does.
ResourceCreator::WorkerSlot* ResourceCreator::CreatingWorker(std::thread::id thread) {
    const auto worker = workerOfThread.find(thread);
    if (worker == workerOfThread.end() || workers[worker->second]->current == nullptr) {
        return nullptr;
    }
    return workers[worker->second].get();
}

bool ResourceCreator::IsIdle() {
    ScopedLock hold(lock);
    return outstanding == 0;
}

void ResourceCreator::WaitIdle() {
    ScopedLock hold(lock);
    while (outstanding != 0) {
        idle.Wait(lock);
    }
}

std::size_t ResourceCreator::WorkerCount() {
    ScopedLock hold(lock);
    return workers.size();
}

std::size_t ResourceCreator::QueuedCount() {
    ScopedLock hold(lock);
    return creationQueue.size();
}

void ResourceCreator::Register(CreationProcess* process) {
    ScopedLock hold(lock);
    // The callback may run before the load is stored; the opener then waits for `lock`.
    process->load = std::make_unique<FileFetcher::FileLoad>(
        fetcher, process->name,
        [this, process](FileFetcher::FileLoad*) { NoticeFileLoaded(process); });
    // Counted before `lock` is released, so the opener cannot count the process as finished first.
    ++outstanding;
}

// Runs on a loader thread under the fetcher's queue lock. Register and BeginWait take that lock
// while holding `lock`, so taking `lock` here could deadlock; the opener does the rest.
void ResourceCreator::NoticeFileLoaded(CreationProcess* process) {
    ScopedLock hold(openedLock);
    openedQueue.push_back(process);
    process->noticePending = true;
    openedAvailable.NotifyAll();
}

void ResourceCreator::RunOpener() {
    for (;;) {
        CreationProcess* process;
        {
            ScopedLock hold(openedLock);
            while (openedQueue.empty()) {
                openedAvailable.Wait(openedLock);
            }
            process = openedQueue.front();
            openedQueue.pop_front();
        }
        if (process == nullptr) {
            return;
        }
        Open(process);
        ScopedLock hold(openedLock);
        // Until this is cleared Cancel does not return, which keeps the process alive while the
        // opener uses it.
        process->noticePending = false;
        process->noticeHandled.NotifyAll();
    }
}

void ResourceCreator::Open(CreationProcess* process) {
    ScopedLock hold(lock);
    if (process->cancelled) {
        return;
    }
    if (process->load->HasFailed()) {
        FailOpening(process);
    } else {
        QueueForCreation(process);
    }
}

void ResourceCreator::FailOpening(CreationProcess* process) {
    // Copied before the load that holds it is destroyed. The process gets only the general text;
    // this reason goes to the error output.
    const std::string reason = process->load->Failure();
    process->load.reset();
    process->done = true;
    process->failure = unreadableText;
    process->onDone(process, nullptr);
    CountFinished();
    ReportOpeningFailure(process->name, reason);
}

void ResourceCreator::QueueForCreation(CreationProcess* process) {
    if (process == nullptr) {
        creationQueue.push_back(nullptr);
    } else {
        // The position is kept so that BeginWait can move the entry and Cancel can remove it
        // without a search.
        process->queuePosition = process->waiters > 0
                                     ? creationQueue.insert(creationQueue.begin(), process)
                                     : creationQueue.insert(creationQueue.end(), process);
        process->queued = true;
    }
    WakeOrAddWorker();
}

void ResourceCreator::WakeOrAddWorker() {
    if (creationQueue.empty() || activeCreations - blockedWorkers > 0) {
        return;
    }
    if (activeCreations == static_cast<int>(workers.size())) {
        AddWorker();
    } else {
        workAvailable.NotifyAll();
    }
}

void ResourceCreator::AddWorker() {
    auto slot = std::make_unique<WorkerSlot>();
    // The new thread gets the index its slot is about to have. The caller holds `lock`, which
    // RunWorker takes first, so the thread cannot look for the slot before it is stored.
    slot->worker = std::make_unique<ResourceCreatorWorker>(this, workers.size());
    workers.push_back(std::move(slot));
    // The destructor's markers were counted without this worker, so it needs one of its own to
    // end.
    if (stopping) {
        creationQueue.push_back(nullptr);
    }
}

void ResourceCreator::RunWorker(std::size_t index) {
    {
        ScopedLock hold(lock);
        workerOfThread[std::this_thread::get_id()] = index;
    }
    while (CreationJob* job = TakeJob(index)) {
        Create(*job);
        Finish(index);
    }
    ScopedLock hold(lock);
    // The system may give the id to a later thread, which would then be taken for this worker.
    workerOfThread.erase(std::this_thread::get_id());
}

ResourceCreator::CreationJob* ResourceCreator::TakeJob(std::size_t index) {
    ScopedLock hold(lock);
    while (creationQueue.empty() || activeCreations - blockedWorkers > 0) {
        workAvailable.Wait(lock);
    }
    CreationProcess* process = creationQueue.front();
    creationQueue.pop_front();
    if (process == nullptr) {
        // Another idle worker may be waiting for a stop marker nobody announced.
        if (!creationQueue.empty()) {
            workAvailable.NotifyAll();
        }
        return nullptr;
    }
    process->queued = false;
    ++activeCreations;
    WorkerSlot& slot = *workers[index];
    slot.current = process;
    slot.job = CreationJob{process, process->factory, process->load.get(), nullptr, {}};
    process->job = &slot.job;
    return &slot.job;
}

void ResourceCreator::Create(CreationJob& job) {
    // The whole file, zero bytes included: a reader sees all of it and reports what it
    // cannot parse, and nothing has to scan for the end first.
    MemoryStreamBuffer bytes(job.load->GetBuffer(), static_cast<std::size_t>(job.load->GetSize()));
    std::istream in(&bytes);
    try {
        job.object = allocator->Allocate(job.factory->ObjectSize());
        job.factory->Create(job.object, in);
        return;
    } catch (const std::exception& error) {
        job.failure = error.what();
        ReportCreationFailure(job.process->name, job.failure);
    } catch (...) {
        // Letting it end the worker would leave the process unfinished and every holder,
        // and shutdown, waiting for ever.
        job.failure = unknownExceptionText;
        ReportCreationFailure(job.process->name, job.failure);
    }
    if (job.object != nullptr) {
        // Only the memory is given back: the factory did not finish an object here, so Destroy is
        // not called. If the allocation itself threw, there is nothing to free.
        allocator->Free(job.object);
        job.object = nullptr;
    }
}

void ResourceCreator::Finish(std::size_t index) {
    ScopedLock hold(lock);
    WorkerSlot& slot = *workers[index];
    const CreationJob& job = slot.job;
    CreationProcess* process = job.process;
    // No other worker needs waking for what is still queued: this one goes straight back to
    // TakeJob.
    --activeCreations;
    slot.current = nullptr;
    process->load.reset();
    process->done = true;
    if (process->cancelled) {
        // Nobody wants the object any more; Cancel is waiting for this creation and destroys the
        // object itself.
        process->abandonedObject = job.object;
    } else {
        process->failure = job.failure;
        process->onDone(process, job.object);
    }
    CountFinished();
    process->job = nullptr;
    // Notified while `lock` is held: once Cancel can go on, the process and this condition
    // variable may be destroyed.
    process->finished.NotifyAll();
}

void ResourceCreator::Cancel(CreationProcess* process) {
    {
        ScopedLock hold(lock);
        process->cancelled = true;
        if (process->load != nullptr) {
            // Withdraws the load but keeps a delivered buffer, since a worker may be reading from
            // it right now.
            process->load->Cancel();
        }
        if (process->queued) {
            creationQueue.erase(process->queuePosition);
            process->queued = false;
        }
    }
    {
        ScopedLock hold(openedLock);
        // The load is withdrawn by now, so no new notice can come; one already posted must be
        // handled before the process goes away.
        while (process->noticePending) {
            process->noticeHandled.Wait(openedLock);
        }
    }
    void* abandoned;
    {
        ScopedLock hold(lock);
        // A creation under way is not interrupted but waited for.
        while (process->job != nullptr) {
            process->finished.Wait(lock);
        }
        process->load.reset();
        // True only if no worker took the process and its opening did not fail; otherwise it has
        // been counted already, and a second count would let WaitIdle return too early.
        if (!process->done) {
            process->done = true;
            CountFinished();
        }
        abandoned = std::exchange(process->abandonedObject, nullptr);
    }
    // Done after `lock` is released, so the factory's code does not run under it.
    if (abandoned != nullptr) {
        process->factory->Destroy(abandoned);
        allocator->Free(abandoned);
    }
}

void ResourceCreator::CountFinished() {
    if (--outstanding == 0) {
        idle.NotifyAll();
    }
}

ResourceCreator::CreationProcess::CreationProcess(ResourceCreator* creator, std::string name,
                                                  ResourceFactory* factory, Callback onDone)
    : creator(creator), factory(factory), onDone(std::move(onDone)), name(std::move(name)) {
    // Comes last, when the members are set: the callback may run on another thread before this
    // constructor returns.
    creator->Register(this);
}

ResourceCreator::CreationProcess::~CreationProcess() {
    creator->Cancel(this);
}
