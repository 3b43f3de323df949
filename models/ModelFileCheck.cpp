/*
 * Tries out an OBJ file and its material libraries by running the real parser and model builder on
 * text read from disk, then drops the model. The parser asks for each library through a callback,
 * which notes the path and parses the content. Parse errors carry only a line number, so they are
 * turned into messages where the file they belong to is still known. A second, lighter path finds
 * the library names by scanning lines alone.
 */
#include "models/ModelFileCheck.h"

#include "foundation/Exceptions.h"
#include "foundation/RegularFile.h"
#include "models/MTLFile.h"
#include "models/Model.h"
#include "models/ModelFromObjFactory.h"
#include "models/OBJFile.h"
#include "models/detail/LineScanner.h"
#include "resources/FileFetcher.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

// Bounded as the resource loading is, which would refuse a larger file.
std::string ReadExisting(const std::filesystem::path& path, const char* what) {
    try {
        return RegularFile::Read(path, FileFetcher::largestFile, what);
    } catch (const RegularFile::OpenException& error) {
        // Callers then have one exception type to handle for a file that cannot be opened.
        throw MessageException(error.Message());
    }
}

// None for a library that cannot be read, which leaves the model without its materials, as
// loading it does.
std::optional<std::string> ReadLibrary(const std::filesystem::path& path) {
    try {
        return ReadExisting(path, "material library");
    } catch (const MessageException&) {
        // No value differs from an empty string: a library that exists but is empty is still
        // parsed.
        return std::nullopt;
    }
}

// Being marked as not returning lets ReadMtl end in its handler without a return value.
[[noreturn]] void ThrowAtLine(const std::filesystem::path& path, const ParseException& error) {
    throw MessageException("'" + path.string() + "' line " + std::to_string(error.Line()) + ": " +
                           error.what());
}

MTLFile ReadMtl(const std::filesystem::path& path, const std::string& text) {
    try {
        return MTLFile(text);
    } catch (const ParseException& error) {
        // Translated here, before the error leaves the callback: the handler in CheckModel would
        // report the library's line number against the OBJ file.
        ThrowAtLine(path, error);
    }
}

}  // namespace

namespace ModelFileCheck {

std::vector<std::filesystem::path> CheckModel(const std::filesystem::path& path) {
    const std::string text = ReadExisting(path, "model file");
    std::vector<std::filesystem::path> libraries;
    const OBJFile::LibrarySource readLibrary = [&](const std::string& name,
                                                   const std::function<void(const MTLFile&)>& use) {
        const std::filesystem::path library = path.parent_path() / name;
        // Noted before the read, so the result also lists libraries that could not be read.
        libraries.push_back(library);
        if (const std::optional<std::string> content = ReadLibrary(library)) {
            // The parsed library is a temporary that lives until `use` returns, which suffices
            // because the parser copies the materials. An error thrown by `use` itself, such as a
            // material defined twice, carries the OBJ file's line and is reported against that
            // file.
            use(ReadMtl(library, *content));
        }
    };
    try {
        const OBJFile file(std::string_view(text), readLibrary, path.stem().string());
        if (file.Objects().empty()) {
            throw MessageException("'" + path.string() +
                                   "' declares no object (\"o\") to make a model of");
        }
        // Built only for the exceptions it may throw, such as a face index out of range. As in
        // loading, only the first object is tried.
        const Model model = ModelFromObjFactory::ModelOf(*file.Objects().front());
    } catch (const ParseException& error) {
        ThrowAtLine(path, error);
    }
    return libraries;
}

std::vector<std::filesystem::path> LibrariesNamed(const std::filesystem::path& path) {
    const std::string bytes = ReadExisting(path, "model file");
    std::vector<std::filesystem::path> libraries;
    std::string_view rest = bytes;
    // The line scan the reader makes, without its checks.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view text = rest.substr(0, end);
        // Lines ending in "\r\n" would otherwise leave the carriage return at the end of the
        // library's name.
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        LineScanner line(text);
        // `line` views `bytes`, so advancing `rest` does not disturb it. For "ab\ncd" the first
        // pass removes three characters; the last line has no newline and empties `rest`, which
        // ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.NextWord() == "mtllib") {
            libraries.push_back(path.parent_path() / std::string(line.RestWithoutSeparator()));
        }
    }
    return libraries;
}

}  // namespace ModelFileCheck
