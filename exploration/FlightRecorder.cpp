#include "exploration/FlightRecorder.h"

#include "exploration/FlightFile.h"
#include "foundation/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <ostream>

FlightRecorder::FlightRecorder(std::ostream& out, std::string outName, unsigned seed,
                               const std::string& worldName, std::uint64_t worldDigest)
    : out(out), outName(std::move(outName)) {
    Write(FlightFile::HeaderText(seed, worldName, worldDigest));
}

bool FlightRecorder::Next(FrameStep& step) {
    Write(FlightFile::FrameLine(step));
    return true;
}

void FlightRecorder::Write(const std::string& text) {
    // One write of the whole text, then out to the file at once. A file stream leaves the
    // system's reason in errno.
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        const int error = errno;
        throw GeneralException("Cannot write the flight to '" + outName + "'" +
                               (error != 0 ? std::string(": ") + std::strerror(error) : ""));
    }
}
