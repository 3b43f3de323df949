#include "foundation/Exceptions.h"
#include "models/MTLFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Not a string stream, so that the library is read block by block.
class PlainStreamBuffer : public std::streambuf {
public:
    explicit PlainStreamBuffer(std::string& text) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
};

}  // namespace

// The input is MTL text, read once in place and once block by block; both must agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t inPlace = 0;
    std::size_t blockwise = 0;
    try {
        inPlace = MTLFile(text).Materials().size();
    } catch (const ParseException&) {
        inPlace = ~std::size_t{0};
    }
    try {
        PlainStreamBuffer buffer(text);
        std::istream in(&buffer);
        blockwise = MTLFile(in, nullptr).Materials().size();
    } catch (const ParseException&) {
        blockwise = ~std::size_t{0};
    }
    if (inPlace != blockwise) {
        __builtin_trap();
    }
    return 0;
}
