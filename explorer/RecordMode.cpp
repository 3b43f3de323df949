/*
 * Collects the recorder's text in memory and passes it to the file on each flush. Text gathers in
 * `pending` through overflow and xsputn; sync writes it out and then counts it in `written`. A
 * failed sync drops the text and sets the file's length back to `written`.
 */
#include "explorer/RecordMode.h"

#include "foundation/Exceptions.h"
#include "world/WorldDigest.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string_view>

FlightRecording::WholeLines::WholeLines(const std::string& path) {
    descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        throw GeneralException("Cannot write the flight to '" + path +
                               "': " + std::strerror(errno));
    }
}

FlightRecording::WholeLines::~WholeLines() {
    close(descriptor);
}

FlightRecording::WholeLines::int_type FlightRecording::WholeLines::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        pending.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
}

std::streamsize FlightRecording::WholeLines::xsputn(const char* s, std::streamsize n) {
    pending.append(s, static_cast<std::size_t>(n));
    return n;
}

int FlightRecording::WholeLines::sync() {
    std::string_view rest = pending;
    while (!rest.empty()) {
        const ssize_t count = write(descriptor, rest.data(), rest.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            const int error = count < 0 ? errno : ENOSPC;
            // Whatever part of the text arrived goes again; the error is the recorder's to say.
            pending.clear();
            [[maybe_unused]] const int cut = ftruncate(descriptor, written);
            // ftruncate may have changed errno, so the write's own error is put back for the
            // caller.
            errno = error;
            return -1;
        }
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
    written += static_cast<off_t>(pending.size());
    pending.clear();
    return 0;
}

// Members are built in the order of their declaration, so the file is open before the recorder
// gets its stream.
FlightRecording::FlightRecording(const std::string& path, unsigned seed,
                                 const std::string& worldPath, std::uint64_t worldDigest)
    : lines(path), file(&lines), recorder(file, path, seed, WorldName(worldPath), worldDigest) {}
