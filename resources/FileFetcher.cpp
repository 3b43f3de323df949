#include "resources/FileFetcher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/RegularFile.h"
#include "foundation/Thread.h"

struct FileFetcher::ReadJob {
    FileLoad* load = nullptr;  // null once the requester has withdrawn
    std::string path;
    Buffer buffer;
    std::int64_t size = -1;
    std::string failure;
    // Set, under the queue lock, when a resource holding a buffer waits for this file; read
    // under the buffer lock while the loader waits for room.
    std::atomic<bool> hurried{false};
};

// Owns one loader thread and the one read it works on at a time, which it reuses: taking a
// load costs no allocation.
class FileFetcherLoadWorker {
public:
    // Its thread is `name`: "fetch-N" for the fetcher's loader N counted from 1, "fetch-hurry"
    // for the one that reads only hurried files.
    FileFetcherLoadWorker(FileFetcher* fetcher, const std::string& name, bool hurriedOnly)
        : fetcher(fetcher),
          hurriedOnly(hurriedOnly),
          thread(std::make_unique<Thread>(name, [this] { Run(); })) {}
    virtual ~FileFetcherLoadWorker() { thread->Join(); }

private:
    friend class FileFetcher;

    void Run() {
        while (fetcher->TakeNextLoad(*this, read) != nullptr) {
            fetcher->ReadWholeFile(read);
            fetcher->CompleteRead(read);
        }
    }

    FileFetcher* fetcher;
    const bool hurriedOnly;
    FileFetcher::ReadJob read;
    ConditionVariable wake;          // waited on with the fetcher's queue lock while idle
    std::unique_ptr<Thread> thread;  // last: the thread uses the members above at once
};

namespace {

std::size_t PageSize() {
    static const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}

ssize_t ReadOnce(int descriptor, char* buffer, std::size_t length) {
    ssize_t got;
    do {
        got = read(descriptor, buffer, length);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Reads the next `size` bytes of the file into `buffer`, which has room for `length`; returns
// the byte count or -1 with errno set. A file in the page cache comes in one request; the
// loop serves a file that shrinks, and files whose reported size is not their length.
std::int64_t ReadFully(int descriptor, char* buffer, std::size_t size, std::size_t length) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ReadOnce(descriptor, buffer + done, length - done);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

// Room for `size` bytes and a zero byte after them, in whole pages.
std::size_t BufferLength(std::int64_t size) {
    const std::int64_t pageSize = static_cast<std::int64_t>(PageSize());
    return static_cast<std::size_t>(size - size % pageSize + pageSize);
}

// Up to this size a file comes in whole with the kernel's first read-ahead, and a
// sequential-read hint would be one more system call for nothing.
constexpr std::int64_t readAheadWindow = 128 * 1024;

// Spare buffers of one capacity are chained through their own first bytes, so that keeping
// a buffer for reuse costs no allocation.
char* NextSpare(const char* spare) {
    char* next;
    std::memcpy(&next, spare, sizeof next);
    return next;
}

void SetNextSpare(char* spare, char* next) {
    std::memcpy(spare, &next, sizeof next);
}

}  // namespace

FileFetcher::FileFetcher(std::int64_t bufferBudget) : bufferBudget(bufferBudget) {
    idleLoaders.reserve(loaderCount);
    for (int i = 0; i < loaderCount; ++i) {
        workers.push_back(
            std::make_unique<FileFetcherLoadWorker>(this, "fetch-" + std::to_string(i + 1), false));
    }
    // The loaders may all be waiting for budget room that only a hurried file can make.
    workers.push_back(std::make_unique<FileFetcherLoadWorker>(this, "fetch-hurry", true));
}

FileFetcher::~FileFetcher() {
    {
        ScopedLock hold(queueLock);
        stopping = true;
        for (FileFetcherLoadWorker* idle : idleLoaders) {
            idle->wake.NotifyAll();
        }
        idleLoaders.clear();
        WakeHurriedLoader();
    }
    // Each loader leaves its loop only once the queue is empty.
    while (!workers.empty()) {
        workers.pop_back();
    }
    ScopedLock holdBuffers(bufferLock);
    TrimSpareBuffers(0);
}

std::int64_t FileFetcher::BufferBytesInUse() {
    ScopedLock hold(bufferLock);
    return bufferBytesInUse;
}

void FileFetcher::PushBack(FileLoad* load) {
    load->previous = queueBack;
    load->next = nullptr;
    (queueBack != nullptr ? queueBack->next : queueFront) = load;
    queueBack = load;
    load->queued = true;
}

void FileFetcher::WakeHurriedLoader() {
    if (hurriedLoaderIdle) {
        hurriedLoaderIdle = false;
        workers.back()->wake.NotifyAll();
    }
}

void FileFetcher::Unlink(FileLoad* load) {
    (load->previous != nullptr ? load->previous->next : queueFront) = load->next;
    (load->next != nullptr ? load->next->previous : queueBack) = load->previous;
    load->previous = load->next = nullptr;
    load->queued = false;
}

void FileFetcher::Enqueue(FileLoad* load) {
    ScopedLock hold(queueLock);
    PushBack(load);
    // A loader goes idle only when the queue is empty, so while loads wait at least one
    // loader is awake and will take them.
    if (!idleLoaders.empty()) {
        idleLoaders.back()->wake.NotifyAll();
        idleLoaders.pop_back();
    }
}

void FileFetcher::Withdraw(FileLoad* load, bool releaseBuffer) {
    ScopedLock holdQueue(queueLock);
    ScopedLock holdLoad(load->lock);
    if (releaseBuffer && load->buffer.data != nullptr) {
        ReleaseBuffer(load->buffer);
        load->buffer = Buffer{};
    }
    if (load->read != nullptr) {
        load->read->load = nullptr;
        load->read = nullptr;
    }
    if (load->queued) {
        Unlink(load);
    }
    if (load->hurriedQueued) {
        hurriedQueue.erase(std::find(hurriedQueue.begin(), hurriedQueue.end(), load));
        load->hurriedQueued = false;
    }
}

FileFetcher::FileLoad* FileFetcher::TakeNextLoad(FileFetcherLoadWorker& worker, ReadJob& read) {
    ScopedLock hold(queueLock);
    FileLoad* load = nullptr;
    for (;;) {
        if (!hurriedQueue.empty()) {
            load = hurriedQueue.front();
            hurriedQueue.erase(hurriedQueue.begin());
            load->hurriedQueued = false;
            break;
        }
        if (!worker.hurriedOnly && queueFront != nullptr) {
            load = queueFront;
            Unlink(load);
            break;
        }
        if (stopping) {
            return nullptr;
        }
        // Whoever wakes this loader takes it off the idle list first.
        if (worker.hurriedOnly) {
            hurriedLoaderIdle = true;
        } else {
            idleLoaders.push_back(&worker);
        }
        worker.wake.Wait(queueLock);
    }
    ScopedLock holdLoad(load->lock);
    read.load = load;
    read.path.assign(load->path);
    read.buffer = Buffer{};
    read.size = -1;
    read.failure.clear();
    read.hurried = load->hurried;
    load->read = &read;
    return load;
}

void FileFetcher::ReadWholeFile(ReadJob& read) {
    std::optional<RegularFile> file;
    try {
        file.emplace(read.path, largestFile, "resource file");
    } catch (const RegularFile::OpenException& error) {
        read.failure = error.Reason();
        return;
    }
    const std::int64_t size = file->Size();
    if (size > readAheadWindow) {
        posix_fadvise(file->Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    const std::size_t length = BufferLength(size);
    const Buffer buffer = AcquireBuffer(size, length, read.hurried);
    if (buffer.data == nullptr) {
        read.failure = std::strerror(ENOMEM);
        return;
    }
    const std::int64_t got =
        ReadFully(file->Descriptor(), buffer.data, static_cast<std::size_t>(size), length);
    if (got < 0) {
        read.failure = std::strerror(errno);
        ReleaseBuffer(buffer);
        return;
    }
    // A file that changed size since it was measured: keep what was measured, and keep the
    // terminating zero even if more arrived.
    const std::int64_t kept = std::min(got, size);
    std::memset(buffer.data + kept, 0, length - static_cast<std::size_t>(kept));
    read.buffer = buffer;
    read.size = kept;
}

void FileFetcher::CompleteRead(ReadJob& read) {
    ScopedLock hold(queueLock);
    FileLoad* load = std::exchange(read.load, nullptr);
    if (load == nullptr) {
        if (read.buffer.data != nullptr) {
            ReleaseBuffer(read.buffer);
        }
        return;
    }
    {
        ScopedLock holdLoad(load->lock);
        if (read.buffer.data != nullptr) {
            load->buffer = read.buffer;
            load->size = read.size;
        } else {
            load->failed = true;
            load->failure = std::move(read.failure);
        }
        load->read = nullptr;
    }
    if (load->onDone) {
        load->onDone(load);
    }
}

FileFetcher::Buffer FileFetcher::AcquireBuffer(std::int64_t size, std::size_t length,
                                               const std::atomic<bool>& hurried) {
    ScopedLock hold(bufferLock);
    // A file larger than the whole budget is admitted once no other buffer is held; waiting
    // for more room would never end. A hurried file is admitted at once: the buffer that
    // would make room belongs to a resource that waits for this file.
    while (bufferBytesInUse > 0 && size > bufferBudget - bufferBytesInUse && !hurried) {
        bufferReleased.Wait(bufferLock);
    }
    Buffer buffer = TakeSpareBuffer(length);
    if (buffer.data == nullptr) {
        TrimSpareBuffers(bufferBudget - bufferBytesInUse - size);
        void* memory = nullptr;
        if (posix_memalign(&memory, PageSize(), length) != 0) {
            return Buffer{};
        }
        buffer = Buffer{static_cast<char*>(memory), 0, length};
    }
    buffer.chargedSize = size;
    bufferBytesInUse += size;
    return buffer;
}

void FileFetcher::ReleaseBuffer(const Buffer& buffer) {
    ScopedLock hold(bufferLock);
    bufferBytesInUse -= buffer.chargedSize;
    char*& first = spareBuffers[buffer.capacity];
    SetNextSpare(buffer.data, first);
    first = buffer.data;
    spareBytes += static_cast<std::int64_t>(buffer.capacity);
    // The buffer just released may go at once if it is the smallest spare.
    TrimSpareBuffers(bufferBudget - bufferBytesInUse);
    bufferReleased.NotifyAll();
}

FileFetcher::Buffer FileFetcher::TakeSpareBuffer(std::size_t length) {
    // A spare at most twice the length needed, so that small files do not hold large buffers.
    const auto spare = spareBuffers.lower_bound(length);
    if (spare == spareBuffers.end() || spare->first / 2 > length) {
        return Buffer{};
    }
    const Buffer buffer{spare->second, 0, spare->first};
    spareBytes -= static_cast<std::int64_t>(spare->first);
    spare->second = NextSpare(buffer.data);
    if (spare->second == nullptr) {
        spareBuffers.erase(spare);
    }
    return buffer;
}

void FileFetcher::TrimSpareBuffers(std::int64_t room) {
    // The smallest go first: the heap keeps a small block's pages and hands them out again,
    // while a large block goes back to the system whole, and the next one costs a page fault
    // for every page. Trimming the largest first let a crowd of small spares from a folder of
    // small files push out every large buffer, so that each large file after them was read
    // into fresh memory.
    while (!spareBuffers.empty() && spareBytes > room) {
        const auto smallest = spareBuffers.begin();
        spareBytes -= static_cast<std::int64_t>(smallest->first);
        char* spare = smallest->second;
        smallest->second = NextSpare(spare);
        std::free(spare);
        if (smallest->second == nullptr) {
            spareBuffers.erase(smallest);
        }
    }
}

FileFetcher::FileLoad::FileLoad(FileFetcher* fetcher, std::string path, Callback onDone)
    : fetcher(fetcher), path(std::move(path)), onDone(std::move(onDone)) {
    fetcher->Enqueue(this);
}

FileFetcher::FileLoad::~FileLoad() {
    fetcher->Withdraw(this, true);
}

bool FileFetcher::FileLoad::IsDone() {
    ScopedLock hold(lock);
    return buffer.data != nullptr || failed;
}

bool FileFetcher::FileLoad::HasFailed() {
    ScopedLock hold(lock);
    return failed;
}

const char* FileFetcher::FileLoad::GetBuffer() {
    ScopedLock hold(lock);
    return buffer.data;
}

std::int64_t FileFetcher::FileLoad::GetSize() {
    ScopedLock hold(lock);
    return size;
}

void FileFetcher::FileLoad::Cancel() {
    fetcher->Withdraw(this, false);
}

std::string FileFetcher::FileLoad::Failure() {
    ScopedLock hold(lock);
    return failure;
}

void FileFetcher::FileLoad::Hurry() {
    fetcher->Hurry(this);
}

void FileFetcher::Hurry(FileLoad* load) {
    ScopedLock holdQueue(queueLock);
    load->hurried = true;
    if (load->queued) {
        Unlink(load);
        hurriedQueue.push_back(load);
        load->hurriedQueued = true;
        WakeHurriedLoader();
    }
    if (load->read != nullptr) {
        load->read->hurried = true;
        ScopedLock holdBuffers(bufferLock);
        bufferReleased.NotifyAll();
    }
}
