#pragma once

#include "exploration/FlightRecorder.h"

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

// The flight of --record, written to its file as it is flown.
class FlightRecording {
public:
    // Opens (and empties) the file at `path` and writes the flight's header: the seed, the
    // name of the world at `worldPath` and its digest. Throws GeneralException when it cannot.
    FlightRecording(const std::string& path, unsigned seed, const std::string& worldPath,
                    std::uint64_t worldDigest);
    FlightRecording(const FlightRecording&) = delete;
    FlightRecording& operator=(const FlightRecording&) = delete;

    FrameSteps& Steps() { return recorder; }

private:
    // Takes what the recorder writes and hands it to the file on each flush with one write.
    // A write that fails or comes short (a full disk) is cut off again, so the file always
    // ends with a whole line and the flight up to there stays readable and replayable.
    class WholeLines : public std::streambuf {
    public:
        explicit WholeLines(const std::string& path);
        ~WholeLines() override;
        WholeLines(const WholeLines&) = delete;
        WholeLines& operator=(const WholeLines&) = delete;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        int descriptor = -1;
        off_t written = 0;  // the bytes of whole lines in the file
        std::string pending;
    };

    WholeLines lines;
    std::ostream file;
    FlightRecorder recorder;
};
