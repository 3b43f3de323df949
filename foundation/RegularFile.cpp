/*
 * Opens a path without blocking, lets fstat on the open descriptor accept or refuse it, and reads
 * an accepted file into a string. Construction ends either with a descriptor to a regular file
 * whose measured size is within the limit, or with an exception. ReadAll starts from that size but
 * trusts only what read returns, and it leaves the descriptor's offset at the end, so a second
 * call returns only bytes appended since.
 */
#include "foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

std::string Reason(int error) {
    return std::generic_category().message(error);
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path, std::int64_t sizeLimit,
                         std::string_view what)
    : path(path.string()), what(what), sizeLimit(sizeLimit) {
    // A signal can interrupt open, hence the retry. O_NOCTTY keeps a terminal found at this path
    // from becoming the process's controlling one.
    do {
        descriptor = open(this->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        Fail(Reason(errno));
    }
    // The destructor does not run for a constructor that throws.
    try {
        Check();
    } catch (...) {
        close(descriptor);
        throw;
    }
}

void RegularFile::Check() {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        Fail(Reason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        Fail("it is " + KindOf(status.st_mode) + ", not a regular file");
    }
    size = static_cast<std::int64_t>(status.st_size);
    if (size > sizeLimit) {
        Fail("its " + std::to_string(size) + " bytes are more than the " +
             std::to_string(sizeLimit) + " a " + what + " may have");
    }
}

RegularFile::~RegularFile() {
    if (descriptor >= 0) {
        close(descriptor);
    }
}

std::string RegularFile::ReadAll() {
    // One byte of room past the measured size tells a file that grew from one that did not.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        // Reading into a full buffer would ask for zero bytes and look like the end of the file,
        // so it grows first. With 1000 bytes measured and a limit of 1500, the buffer goes from
        // 1001 to 1501; filling that too proves the limit exceeded.
        if (done == bytes.size()) {
            if (static_cast<std::int64_t>(done) > sizeLimit) {
                Fail("it grew past the " + std::to_string(sizeLimit) + " bytes a " + what +
                     " may have while it was read");
            }
            bytes.resize(std::min(bytes.size() * 2, static_cast<std::size_t>(sizeLimit) + 1));
        }
        const ssize_t got = read(descriptor, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            Fail(Reason(errno));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    // Drops the spare room, and the zero bytes where the file shrank.
    bytes.resize(done);
    return bytes;
}

std::string RegularFile::Read(const std::filesystem::path& path, std::int64_t sizeLimit,
                              std::string_view what) {
    RegularFile file(path, sizeLimit, what);
    return file.ReadAll();
}

std::string RegularFile::KindOf(unsigned mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISREG(mode)) {
        return "a regular file";
    }
    return "not a file";
}

void RegularFile::Fail(const std::string& reason) const {
    throw OpenException("Cannot read the " + what + " '" + path + "': " + reason, reason);
}
