/*
 * Parses arbitrary bytes as a flight and formats each step of an accepted one; a ParseException is
 * a normal refusal, while other exceptions end the run.
 */
#include "exploration/FlightFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const FlightFile flight = FlightFile::Parse(in, "flight.txt");
        for (const FrameStep& step : flight.frames) {
            FlightFile::FrameLine(step);
        }
    } catch (const FlightFile::ParseException&) {
    }
    return 0;
}
