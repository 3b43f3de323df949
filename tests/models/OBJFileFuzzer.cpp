#include "foundation/Exceptions.h"
#include "models/MTLFile.h"
#include "models/Model.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The input is OBJ text; after a zero byte, if any, comes the text of the library that every
// "mtllib" line receives. Every object that is read is also built into a model.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view objText = input.substr(0, split);
    std::unique_ptr<MTLFile> library;
    if (split != std::string_view::npos) {
        try {
            library = std::make_unique<MTLFile>(input.substr(split + 1));
        } catch (const ParseException&) {
        }
    }
    const OBJFile::LibrarySource libraries =
        [&library](const std::string&, const std::function<void(const MTLFile&)>& use) {
            if (library != nullptr) {
                use(*library);
            }
        };
    try {
        const OBJFile file(objText, libraries);
        for (const auto& object : file.Objects()) {
            try {
                const Model model = ModelFromObjFactory::ModelOf(*object);
            } catch (const ParseException&) {
            }
        }
    } catch (const ParseException&) {
    }
    return 0;
}
