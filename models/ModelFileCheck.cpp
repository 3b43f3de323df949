/*
 * Parses an OBJ file and its libraries from disk and builds a throwaway model, reporting the first
 * error as a MessageException. A ParseException carries a line but no path, so it is converted
 * where the file is still known: library errors inside the callback, OBJ and model errors around
 * the parse.
 */
#include "models/ModelFileCheck.h"

#include "foundation/Exceptions.h"
#include "models/MTLFile.h"
#include "models/Model.h"
#include "models/OBJFile.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

std::optional<std::string> ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file sets failbit on text, yet str() still gives an empty string, distinct from the
    // nullopt of an unopened file.
    text << in.rdbuf();
    return std::move(text).str();
}

std::string ReadExisting(const std::filesystem::path& path) {
    std::optional<std::string> text = ReadText(path);
    if (!text) {
        throw MessageException("'" + path.string() + "' cannot be opened");
    }
    return std::move(*text);
}

[[noreturn]] void ThrowAtLine(const std::filesystem::path& path, const ParseException& error) {
    throw MessageException("'" + path.string() + "' line " + std::to_string(error.Line()) + ": " +
                           error.what());
}

MTLFile ReadMtl(const std::filesystem::path& path, const std::string& text) {
    try {
        // Returned as a temporary because MTLFile can be neither copied nor moved.
        return MTLFile(text);
    } catch (const ParseException& error) {
        ThrowAtLine(path, error);
    }
}

}  // namespace

namespace ModelFileCheck {

std::vector<std::filesystem::path> CheckModel(const std::filesystem::path& path) {
    const std::string text = ReadExisting(path);
    std::vector<std::filesystem::path> libraries;
    const OBJFile::LibrarySource readLibrary = [&](const std::string& name,
                                                   const std::function<void(const MTLFile&)>& use) {
        const std::filesystem::path library = path.parent_path() / name;
        // Recorded before opening, so a missing library is still returned.
        libraries.push_back(library);
        if (const std::optional<std::string> content = ReadText(library)) {
            // Errors leave ReadMtl as MessageException, so the handler below cannot blame the OBJ
            // file for them.
            use(ReadMtl(library, *content));
        }
    };
    try {
        const OBJFile file(std::string_view(text), readLibrary);
        if (file.Objects().empty()) {
            throw MessageException("'" + path.string() +
                                   "' declares no object (\"o\") to make a model of");
        }
        const Model model(*file.Objects().front());
    } catch (const ParseException& error) {
        ThrowAtLine(path, error);
    }
    return libraries;
}

}  // namespace ModelFileCheck
