/*
 * Parses a material library into Material objects, from a stream or from text in memory. Both
 * constructors wrap their input in TextLines and pass it to ReadLibrary, which acts on the first
 * word of each line. A newmtl line opens a material, and the value lines after it fill that one
 * until the next newmtl.
 */
#include "models/MTLFile.h"

#include "foundation/Exceptions.h"
#include "models/detail/LineScanner.h"
#include "models/detail/TextLines.h"

#include <array>
#include <string>

namespace {

constexpr int illumWithoutSpecular = 1;
constexpr int illumWithSpecular = 2;

void ReadColour(LineScanner& scanner, std::array<float, 3>& colour) {
    for (float& channel : colour) {
        scanner.ReadFloat(channel);
    }
}

void ReadLibrary(TextLines& lines, std::vector<std::unique_ptr<Material>>& materials) {
    int lineNumber = 0;
    // Stays valid while the vector grows, because each material has its own heap allocation and
    // only the owning pointers move.
    Material* current = nullptr;
    std::string_view line;
    while (lines.Next(line)) {
        // Counted before blank lines and comments are skipped, so that reported numbers include
        // them.
        ++lineNumber;
        LineScanner scanner(line);
        const std::string_view keyword = scanner.NextWord();
        if (keyword.empty() || keyword[0] == '#') {
            continue;
        }
        if (keyword == "newmtl") {
            materials.push_back(std::make_unique<Material>());
            current = materials.back().get();
            current->name = std::string(scanner.RestWithoutSeparator());
            continue;
        }
        const bool isMaterialValue = keyword == "Ns" || keyword == "Ka" || keyword == "Kd" ||
                                     keyword == "Ks" || keyword == "d" || keyword == "illum";
        if (!isMaterialValue) {
            continue;
        }
        // Tested after unknown keywords are dropped, so those may stand before the first newmtl
        // without an error.
        if (current == nullptr) {
            throw ParseException(lineNumber, "No material has been defined yet!");
        }
        if (keyword == "Ns") {
            scanner.ReadFloat(current->shininess);
        } else if (keyword == "Ka") {
            ReadColour(scanner, current->ambient);
        } else if (keyword == "Kd") {
            ReadColour(scanner, current->diffuse);
        } else if (keyword == "Ks") {
            ReadColour(scanner, current->specular);
        } else if (keyword == "d") {
            scanner.ReadFloat(current->dissolve);
        } else {
            // Zero is not an accepted value, so an illum still at zero after the read is rejected
            // below.
            std::int32_t illum = 0;
            scanner.ReadInt(illum);
            if (illum != illumWithoutSpecular && illum != illumWithSpecular) {
                throw ParseException(lineNumber,
                                     "Invalid illum value (currently only support 1 and 2)");
            }
            current->specularLighting = illum == illumWithSpecular;
        }
    }
}

}  // namespace

MTLFile::MTLFile(std::istream& in, ResourceManager*) {
    TextLines lines(in);
    ReadLibrary(lines, materials);
}

MTLFile::MTLFile(std::string_view text) {
    TextLines lines(text);
    ReadLibrary(lines, materials);
}
