/*
 * Fills a buffer from a descriptor by reading until the wanted bytes are in, the file ends or an
 * error other than an interrupting signal occurs.
 */
#include "resources/detail/FileReading.h"

#include <cerrno>

#include <sys/types.h>
#include <unistd.h>

namespace {

ssize_t ReadOnce(int descriptor, char* buffer, std::size_t length) {
    ssize_t got;
    do {
        got = read(descriptor, buffer, length);
    } while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace

namespace FileReading {

std::int64_t ReadFully(int descriptor, char* buffer, std::size_t size, std::size_t length) {
    std::size_t done = 0;
    while (done < size) {
        // Asks for all the room left, so the result can exceed size, up to length.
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

}  // namespace FileReading
