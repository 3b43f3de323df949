#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"

class FileFetcherLoadWorker;

// Reads whole files into memory on four loader threads, so that a file can be requested by
// name from any thread and its bytes arrive later. The buffers alive at once are limited to
// a byte budget: a loader waits for buffers to be released rather than fail.
//
// Lock order: queueLock, then a load's lock; bufferLock is taken alone or inside those two.
class FileFetcher {
public:
    class FileLoad;

    static constexpr int loaderCount = 4;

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
    struct Buffer {
        std::int64_t chargedSize;  // the file size
        std::size_t capacity;
    };

    void Enqueue(FileLoad* load);
    void Withdraw(FileLoad* load, bool releaseBuffer);
    std::unique_ptr<ReadJob> TakeNextRead();
    void ReadWholeFile(ReadJob& read);
    void CompleteRead(std::unique_ptr<ReadJob> read);
    char* AcquireBuffer(std::int64_t size, std::size_t length);
    void ReleaseBuffer(char* buffer);

    std::int64_t bufferBudget;
    // Takes a spare of at least `capacity` bytes and sets `capacity` to its size; null if none
    // fits.
    char* TakeSpareBuffer(std::size_t& capacity);
    void TrimSpareBuffers(std::int64_t room);

    Mutex bufferLock;  // guards the buffer fields below
    std::int64_t bufferBytesInUse = 0;
    ConditionVariable bufferReleased;
    std::map<char*, Buffer> bufferSizes;
    // Released buffers kept for reuse, by capacity, within what the budget leaves free:
    // fresh memory costs a page fault for every page on its first read.
    std::multimap<std::size_t, char*> spareBuffers;
    std::int64_t spareBytes = 0;

    Mutex queueLock;             // guards queue, runningWorkers and every load's link to its read
    std::list<FileLoad*> queue;  // in request order; null is a stop marker
    ConditionVariable workAvailable;
    int runningWorkers = 0;
    ConditionVariable workersStopped;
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

    // Withdraws the load from the fetcher; a buffer already delivered stays with the load.
    void Cancel();

private:
    friend class FileFetcher;

    FileFetcher* fetcher;
    std::string path;
    Mutex lock;  // guards the fields below
    char* buffer = nullptr;
    std::int64_t size = -1;
    bool failed = false;
    ReadJob* read = nullptr;
    std::list<FileLoad*>::iterator queuePosition;
    bool queued = false;
    Callback onDone;
};
