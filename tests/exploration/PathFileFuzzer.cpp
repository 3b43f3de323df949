/*
 * Parses arbitrary bytes as a path file and, if they are accepted, parses the text written from
 * the result; only ParseException is caught.
 */
#include "exploration/PathFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const PathFile path = PathFile::Parse(in, "path.txt");
        std::istringstream again(path.Text());
        PathFile::Parse(again, "path.txt");
    } catch (const PathFile::ParseException&) {
    }
    return 0;
}
