#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"
#include "resources/detail/BufferPool.h"

class FileFetcherLoadWorker;

// Reads whole files into memory on four loader threads, so that a file can be requested by
// name from any thread and its bytes arrive later. The buffers alive at once are limited to
// a byte budget: a loader waits for buffers to be released rather than fail.
//
// Files are read through the page cache: a world opened again or a model reloaded is found
// there, which is the usual case, and the kernel reads ahead on a first reading.
//
// Lock order: queueLock, then a load's lock; the buffer pool's lock is taken alone or inside
// those two.
class FileFetcher {
public:
    class FileLoad;

    static constexpr int loaderCount = 4;
    // A file above this fails rather than being read: the bytes and the model built from them
    // would not fit beside everything else the programs hold.
    static constexpr std::int64_t largestFile = std::int64_t{1} << 30;

    explicit FileFetcher(std::int64_t bufferBudget);
    // Loads queued before this runs are still read and completed. Loads must not outlive
    // their fetcher.
    virtual ~FileFetcher();
    FileFetcher(const FileFetcher&) = delete;
    FileFetcher& operator=(const FileFetcher&) = delete;

    // Sum of the file sizes of the buffers handed out and not yet released.
    std::int64_t BufferBytesInUse();

private:
    friend class FileFetcherLoadWorker;

    struct ReadJob;
    using Buffer = BufferPool::Buffer;

    void Enqueue(FileLoad* load);
    void Withdraw(FileLoad* load, bool releaseBuffer);
    void Hurry(FileLoad* load);
    // Null once the fetcher is stopping and no load is left.
    FileLoad* TakeNextLoad(FileFetcherLoadWorker& worker, ReadJob& read);
    void ReadWholeFile(ReadJob& read);
    void CompleteRead(ReadJob& read);

    // Loads in request order, linked through the loads themselves: queueing costs no
    // allocation.
    void PushBack(FileLoad* load);
    void WakeHurriedLoader();
    void Unlink(FileLoad* load);

    BufferPool buffers;

    Mutex queueLock;  // guards the queue, the idle loaders, stopping and every load's read
    FileLoad* queueFront = nullptr;
    FileLoad* queueBack = nullptr;
    // Loaders asleep for want of work. A new load wakes one of them rather than all: the
    // others would only find the queue empty again.
    std::vector<FileFetcherLoadWorker*> idleLoaders;
    // Loads somebody holding a buffer waits for, taken before the queue; read by any loader,
    // and by one of their own (the last worker) that reads nothing else, since the others may
    // all be waiting for room that only these can make.
    std::vector<FileLoad*> hurriedQueue;
    bool hurriedLoaderIdle = false;
    bool stopping = false;
    std::vector<std::unique_ptr<FileFetcherLoadWorker>> workers;
};

// One requested file, owned by the requester. Its completion callback runs exactly once on a
// loader thread unless the load is withdrawn first; it runs while the fetcher's queue lock is
// held, so it must not create, cancel or destroy a FileLoad of the same fetcher.
class FileFetcher::FileLoad {
public:
    using Callback = std::function<void(FileLoad*)>;

    FileLoad(FileFetcher* fetcher, std::string path, Callback onDone = {});
    // Gives a delivered buffer back to the budget and withdraws the load.
    ~FileLoad();
    FileLoad(const FileLoad&) = delete;
    FileLoad& operator=(const FileLoad&) = delete;

    bool IsDone();
    bool HasFailed();
    // The file's bytes followed by at least one zero byte; null until done or when failed.
    const char* GetBuffer();
    // The file size once loaded, -1 before.
    std::int64_t GetSize();

    // Why the load failed: what is wrong with the file, or the system's reason.
    std::string Failure();

    // Withdraws the load from the fetcher; a buffer already delivered stays with the load.
    void Cancel();

    // For a requester that holds a buffer of this fetcher and now waits for this file (a model
    // being built that needs its material library): the file is read before the loads queued,
    // by a loader kept for such files if the others are busy, and given its buffer whatever
    // the budget says. Waiting for room instead could wait for ever, since the room held is
    // released only once this file has arrived.
    void Hurry();

private:
    friend class FileFetcher;

    FileFetcher* fetcher;
    std::string path;
    Mutex lock;  // guards the fields below
    Buffer buffer;
    std::int64_t size = -1;
    bool failed = false;
    std::string failure;
    ReadJob* read = nullptr;
    bool hurried = false;        // guarded by the fetcher's queue lock
    bool hurriedQueued = false;  // in the fetcher's hurried queue; guarded likewise
    // The queue's links, guarded by the fetcher's queue lock.
    bool queued = false;
    FileLoad* previous = nullptr;
    FileLoad* next = nullptr;
    Callback onDone;
};
