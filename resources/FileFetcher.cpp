#include "resources/FileFetcher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>

#include "foundation/RegularFile.h"
#include "foundation/Thread.h"
#include "resources/detail/FileReading.h"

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

// Up to this size a file comes in whole with the kernel's first read-ahead, and a
// sequential-read hint would be one more system call for nothing.
constexpr std::int64_t readAheadWindow = 128 * 1024;

}  // namespace

FileFetcher::FileFetcher(std::int64_t bufferBudget) : buffers(bufferBudget) {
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
}

std::int64_t FileFetcher::BufferBytesInUse() {
    return buffers.BytesInUse();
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
        buffers.Release(load->buffer);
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
    const std::size_t length = BufferPool::LengthFor(size);
    const Buffer buffer = buffers.Acquire(size, length, read.hurried);
    if (buffer.data == nullptr) {
        read.failure = std::strerror(ENOMEM);
        return;
    }
    const std::int64_t got = FileReading::ReadFully(file->Descriptor(), buffer.data,
                                                    static_cast<std::size_t>(size), length);
    if (got < 0) {
        read.failure = std::strerror(errno);
        buffers.Release(buffer);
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
            buffers.Release(read.buffer);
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
        buffers.WakeWaiting();
    }
}
