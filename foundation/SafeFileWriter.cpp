#include "foundation/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Tells apart the temporaries of several writes to one folder at once, in this process and
// in others.
std::atomic<unsigned> temporaryCount{0};

// An open temporary file that is removed unless it has been renamed over its target.
class TemporaryFile {
public:
    // Created as an ordinary new file would be, so that the process's mask gives a new
    // target its usual permissions.
    explicit TemporaryFile(const std::filesystem::path& target) : target(target) {
        do {
            path = target.string() + ".saving-" + std::to_string(getpid()) + "-" +
                   std::to_string(temporaryCount++);
            descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (descriptor < 0 && errno == EEXIST);
        if (descriptor < 0) {
            Fail("Cannot create a temporary file beside", errno);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (descriptor >= 0) {
            close(descriptor);
        }
        if (!renamed) {
            unlink(path.c_str());
        }
    }

    void Write(std::string_view bytes) {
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

    void SetMode(mode_t mode) {
        if (fchmod(descriptor, mode) != 0) {
            Fail("Cannot set the permissions of", errno);
        }
    }

    // Flushes the bytes to the disk before the rename makes them the target's, so that a crash
    // cannot leave the new name on a file whose contents never arrived.
    void FlushAndRename() {
        if (fsync(descriptor) != 0) {
            Fail("Cannot flush", errno);
        }
        const int closing = descriptor;
        descriptor = -1;
        if (close(closing) != 0) {
            Fail("Cannot write", errno);
        }
        if (rename(path.c_str(), target.c_str()) != 0) {
            Fail("Cannot replace", errno);
        }
        renamed = true;
    }

private:
    [[noreturn]] void Fail(const char* what, int error) const {
        throw SafeFileWriter::WriteException(
            std::string(what) + " '" + target.string() + "': " + Reason(error), Reason(error));
    }

    std::filesystem::path target;
    std::string path;
    int descriptor = -1;
    bool renamed = false;
};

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

void SafeFileWriter::Write(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path file = FollowLinks(target);
    struct stat existing {};
    const bool exists = stat(file.c_str(), &existing) == 0;
    TemporaryFile temporary(file);
    temporary.Write(bytes);
    if (exists) {
        temporary.SetMode(existing.st_mode & 07777);
    }
    temporary.FlushAndRename();
    const std::filesystem::path folder = file.parent_path();
    FlushFolder(folder.empty() ? std::filesystem::path(".") : folder);
}
