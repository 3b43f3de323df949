#include "foundation/SafeFileWriter.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Tells apart the temporaries of several writes to one folder at once, in this process and
// in others.
std::atomic<unsigned> temporaryCount{0};

// The temporaries being written, for the signal handler, which may neither allocate nor lock.
// A slot's path is copied in before the slot is marked in use, and the slot is freed before
// the temporary goes; a write beyond the slots, or with a longer path, is simply not
// registered. This is the one piece of process-wide state of the writer: a signal reaches the
// process, not a writer.
constexpr int temporarySlots = 16;
constexpr int slotFree = 0;
constexpr int slotFilling = 1;
constexpr int slotInUse = 2;
std::array<std::atomic<int>, temporarySlots> slotStates{};
char slotPaths[temporarySlots][PATH_MAX];

int RegisterTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < temporarySlots; ++slot) {
        int expected = slotFree;
        if (slotStates[slot].compare_exchange_strong(expected, slotFilling)) {
            std::memcpy(slotPaths[slot], path.c_str(), path.size() + 1);
            slotStates[slot].store(slotInUse, std::memory_order_release);
            return slot;
        }
    }
    return -1;
}

void ReleaseTemporary(int slot) {
    if (slot >= 0) {
        slotStates[slot].store(slotFree, std::memory_order_release);
    }
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
    for (int slot = 0; slot < temporarySlots; ++slot) {
        if (slotStates[slot].load(std::memory_order_acquire) == slotInUse) {
            unlink(slotPaths[slot]);
        }
    }
    // Ends the program as the signal would have, with the status that says so.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// The rename is only lasting once the folder's entry is on the disk too. A folder that cannot
// be opened for this (some file systems refuse) still holds the new file.
void FlushFolder(const std::filesystem::path& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

std::filesystem::path FollowLinks(const std::filesystem::path& target) {
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
        if (!error) {
            return resolved;
        }
    }
    return target;
}

}  // namespace

// Created as an ordinary new file would be, so that the process's mask gives a new target its
// usual permissions; an existing target's are copied.
SafeFileWriter::Output::Output(const std::filesystem::path& target) : target(FollowLinks(target)) {
    struct stat existing {};
    const bool exists = stat(this->target.c_str(), &existing) == 0;
    // Only a file can be replaced: a folder or a device in its place is refused before anything
    // is written, so that the writes that go with this one are not made in vain.
    if (exists && !S_ISREG(existing.st_mode)) {
        throw WriteException("Cannot replace '" + this->target.string() + "': it is not a file",
                             "it is not a file");
    }
    // A file made read-only is kept so, even where the folder would let it be replaced.
    if (exists && ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                   (access(this->target.c_str(), W_OK) != 0 && errno == EACCES))) {
        throw WriteException("Cannot replace '" + this->target.string() + "': it is read-only",
                             "it is read-only");
    }
    do {
        path = this->target.string() + ".saving-" + std::to_string(getpid()) + "-" +
               std::to_string(temporaryCount++);
        slot = RegisterTemporary(path);
        descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            ReleaseTemporary(std::exchange(slot, -1));
        }
    } while (descriptor < 0 && errno == EEXIST);
    if (descriptor < 0) {
        Fail("Cannot write", errno);
    }
    if (exists && fchmod(descriptor, existing.st_mode & 07777) != 0) {
        const int error = errno;
        close(descriptor);
        unlink(path.c_str());
        ReleaseTemporary(slot);
        Fail("Cannot set the permissions of", error);
    }
}

SafeFileWriter::Output::~Output() {
    if (descriptor >= 0) {
        close(descriptor);
    }
    if (!committed) {
        unlink(path.c_str());
    }
    ReleaseTemporary(slot);
}

void SafeFileWriter::Output::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            Fail("Cannot write", written < 0 ? errno : ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Flushes the bytes to the disk before the rename makes them the target's, so that a crash
// cannot leave the new name on a file whose contents never arrived.
void SafeFileWriter::Output::Commit() {
    if (fsync(descriptor) != 0) {
        Fail("Cannot flush", errno);
    }
    const int closing = std::exchange(descriptor, -1);
    if (close(closing) != 0) {
        Fail("Cannot write", errno);
    }
    if (rename(path.c_str(), target.c_str()) != 0) {
        Fail("Cannot replace", errno);
    }
    committed = true;
    ReleaseTemporary(std::exchange(slot, -1));
    const std::filesystem::path folder = target.parent_path();
    FlushFolder(folder.empty() ? std::filesystem::path(".") : folder);
}

void SafeFileWriter::Output::Fail(const char* what, int error) const {
    throw SafeFileWriter::WriteException(
        std::string(what) + " '" + target.string() + "': " + Reason(error), Reason(error));
}

void SafeFileWriter::Write(const std::filesystem::path& target, std::string_view bytes) {
    Output output(target);
    output.Append(bytes);
    output.Commit();
}

void SafeFileWriter::RemoveTemporariesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction removing {};
        removing.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&removing.sa_mask);
        sigaction(signal, &removing, nullptr);
    }
}
