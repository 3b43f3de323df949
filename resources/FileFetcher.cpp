#include "resources/FileFetcher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Thread.h"

struct FileFetcher::ReadJob {
    FileLoad* load;  // null once the requester has withdrawn
    std::string path;
    char* buffer = nullptr;
    std::int64_t size = -1;
};

// Owns one loader thread.
class FileFetcherLoadWorker {
public:
    explicit FileFetcherLoadWorker(FileFetcher* fetcher)
        : fetcher(fetcher), thread(std::make_unique<Thread>([this] { Run(); })) {}
    virtual ~FileFetcherLoadWorker() { thread->Join(); }

private:
    void Run() {
        while (std::unique_ptr<FileFetcher::ReadJob> read = fetcher->TakeNextRead()) {
            fetcher->ReadWholeFile(*read);
            fetcher->CompleteRead(std::move(read));
        }
    }

    FileFetcher* fetcher;
    std::unique_ptr<Thread> thread;
};

namespace {

// Closes the descriptor on every path out of a read.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
    ~FileDescriptor() {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return descriptor; }
    bool IsOpen() const { return descriptor >= 0; }

private:
    int descriptor;
};

int OpenForReading(const std::string& path, bool unbuffered) {
    int flags = O_RDONLY | O_CLOEXEC;
    if (unbuffered) {
        flags |= O_DIRECT;
    }
    int descriptor;
    do {
        descriptor = open(path.c_str(), flags);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Unbuffered reads keep loaded models out of the page cache; filesystems that refuse them
// (tmpfs, some overlays) are read through the cache instead.
int OpenWholeFile(const std::string& path, bool& unbuffered) {
    unbuffered = true;
    int descriptor = OpenForReading(path, unbuffered);
    if (descriptor < 0 && errno == EINVAL) {
        unbuffered = false;
        descriptor = OpenForReading(path, unbuffered);
    }
    return descriptor;
}

// Reads the first `size` bytes of the file into `buffer`, which has room for `length`; returns
// the byte count or -1 with errno set. Each request asks for all the room left, as unbuffered
// reads need whole pages; stops early at the end of the file.
std::int64_t ReadFully(int descriptor, char* buffer, std::size_t size, std::size_t length) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(descriptor, buffer + done, length - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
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

std::size_t PageSize() {
    static const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}

}  // namespace

FileFetcher::FileFetcher(std::int64_t bufferBudget) : bufferBudget(bufferBudget) {
    for (int i = 0; i < loaderCount; ++i) {
        workers.push_back(std::make_unique<FileFetcherLoadWorker>(this));
    }
}

FileFetcher::~FileFetcher() {
    ScopedLock hold(queueLock);
    runningWorkers = static_cast<int>(workers.size());
    queue.insert(queue.end(), workers.size(), nullptr);
    workAvailable.NotifyAll();
    while (runningWorkers > 0) {
        workersStopped.Wait(queueLock);
    }
    // The loaders have all returned from their loops; joining them cannot block on queueLock.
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

void FileFetcher::Enqueue(FileLoad* load) {
    ScopedLock holdQueue(queueLock);
    ScopedLock holdLoad(load->lock);
    load->queuePosition = queue.insert(queue.end(), load);
    load->queued = true;
    workAvailable.NotifyAll();
}

void FileFetcher::Withdraw(FileLoad* load, bool releaseBuffer) {
    ScopedLock holdQueue(queueLock);
    ScopedLock holdLoad(load->lock);
    if (releaseBuffer && load->buffer != nullptr) {
        ReleaseBuffer(load->buffer);
        load->buffer = nullptr;
    }
    if (load->read != nullptr) {
        load->read->load = nullptr;
        load->read = nullptr;
    }
    if (load->queued) {
        queue.erase(load->queuePosition);
        load->queued = false;
    }
}

std::unique_ptr<FileFetcher::ReadJob> FileFetcher::TakeNextRead() {
    ScopedLock hold(queueLock);
    while (queue.empty()) {
        workAvailable.Wait(queueLock);
    }
    FileLoad* load = queue.front();
    queue.pop_front();
    if (load == nullptr) {
        if (--runningWorkers == 0) {
            workersStopped.NotifyAll();
        }
        return nullptr;
    }
    ScopedLock holdLoad(load->lock);
    auto read = std::make_unique<ReadJob>(ReadJob{load, load->path});
    load->read = read.get();
    load->queued = false;
    return read;
}

void FileFetcher::ReadWholeFile(ReadJob& read) {
    bool unbuffered = false;
    FileDescriptor file(OpenWholeFile(read.path, unbuffered));
    if (!file.IsOpen()) {
        return;
    }
    struct stat status;
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    if (!unbuffered) {
        posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    // Unbuffered reads must cover whole pages; rounding up strictly past the size also
    // guarantees a zero byte after the data.
    const std::int64_t size = status.st_size;
    const std::int64_t pageSize = static_cast<std::int64_t>(PageSize());
    const std::int64_t length = size - size % pageSize + pageSize;
    char* buffer = AcquireBuffer(size, static_cast<std::size_t>(length));
    if (buffer == nullptr) {
        return;
    }
    std::int64_t got = ReadFully(file.Get(), buffer, static_cast<std::size_t>(size),
                                 static_cast<std::size_t>(length));
    // Some filesystems accept the unbuffered open and refuse the read itself.
    if (got < 0 && errno == EINVAL && unbuffered) {
        FileDescriptor buffered(OpenForReading(read.path, false));
        got = buffered.IsOpen() ? ReadFully(buffered.Get(), buffer, static_cast<std::size_t>(size),
                                            static_cast<std::size_t>(length))
                                : -1;
    }
    if (got < 0) {
        ReleaseBuffer(buffer);
        return;
    }
    // A file that changed size since it was measured: keep what was measured, and keep the
    // terminating zero even if more arrived.
    const std::int64_t kept = got < size ? got : size;
    std::memset(buffer + kept, 0, static_cast<std::size_t>(length - kept));
    read.buffer = buffer;
    read.size = kept;
}

void FileFetcher::CompleteRead(std::unique_ptr<ReadJob> read) {
    ScopedLock hold(queueLock);
    FileLoad* load = read->load;
    if (load == nullptr) {
        if (read->buffer != nullptr) {
            ReleaseBuffer(read->buffer);
        }
        return;
    }
    {
        ScopedLock holdLoad(load->lock);
        if (read->buffer != nullptr) {
            load->buffer = read->buffer;
            load->size = read->size;
        } else {
            load->failed = true;
        }
        load->read = nullptr;
    }
    if (load->onDone) {
        load->onDone(load);
    }
}

char* FileFetcher::AcquireBuffer(std::int64_t size, std::size_t length) {
    ScopedLock hold(bufferLock);
    // A file larger than the whole budget is admitted once no other buffer is held; waiting
    // for more room would never end.
    while (bufferBytesInUse > 0 && size > bufferBudget - bufferBytesInUse) {
        bufferReleased.Wait(bufferLock);
    }
    std::size_t capacity = length;
    char* buffer = TakeSpareBuffer(capacity);
    if (buffer == nullptr) {
        TrimSpareBuffers(bufferBudget - bufferBytesInUse - size);
        void* memory = nullptr;
        if (posix_memalign(&memory, PageSize(), length) != 0) {
            return nullptr;
        }
        buffer = static_cast<char*>(memory);
    }
    bufferBytesInUse += size;
    bufferSizes[buffer] = Buffer{size, capacity};
    return buffer;
}

void FileFetcher::ReleaseBuffer(char* buffer) {
    ScopedLock hold(bufferLock);
    const auto record = bufferSizes.find(buffer);
    const Buffer released = record->second;
    bufferSizes.erase(record);
    bufferBytesInUse -= released.chargedSize;
    const std::int64_t capacity = static_cast<std::int64_t>(released.capacity);
    if (spareBytes + capacity <= bufferBudget - bufferBytesInUse) {
        spareBuffers.emplace(released.capacity, buffer);
        spareBytes += capacity;
    } else {
        std::free(buffer);
    }
    bufferReleased.NotifyAll();
}

char* FileFetcher::TakeSpareBuffer(std::size_t& capacity) {
    // A spare at most twice the length needed, so that small files do not hold large buffers.
    const std::size_t length = capacity;
    const auto spare = spareBuffers.lower_bound(length);
    if (spare == spareBuffers.end() || spare->first / 2 > length) {
        return nullptr;
    }
    char* buffer = spare->second;
    capacity = spare->first;
    spareBytes -= static_cast<std::int64_t>(spare->first);
    spareBuffers.erase(spare);
    return buffer;
}

void FileFetcher::TrimSpareBuffers(std::int64_t room) {
    while (!spareBuffers.empty() && spareBytes > room) {
        const auto largest = std::prev(spareBuffers.end());
        spareBytes -= static_cast<std::int64_t>(largest->first);
        std::free(largest->second);
        spareBuffers.erase(largest);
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
    return buffer != nullptr || failed;
}

bool FileFetcher::FileLoad::HasFailed() {
    ScopedLock hold(lock);
    return failed;
}

const char* FileFetcher::FileLoad::GetBuffer() {
    ScopedLock hold(lock);
    return buffer;
}

std::int64_t FileFetcher::FileLoad::GetSize() {
    ScopedLock hold(lock);
    return size;
}

void FileFetcher::FileLoad::Cancel() {
    fetcher->Withdraw(this, false);
}
