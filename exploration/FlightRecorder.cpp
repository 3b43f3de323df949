/*
 * Writes a flight as text, the header in the constructor and one line per call of Next, both
 * through Write.
 */
#include "exploration/FlightRecorder.h"

#include "exploration/FlightFile.h"
#include "foundation/Exceptions.h"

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
    // One write of the whole text, then out to the file at once.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // Checked after the flush, so that a failure of either the write or the flush is caught.
    if (!out) {
        throw GeneralException("Cannot write the flight to '" + outName + "'");
    }
}
