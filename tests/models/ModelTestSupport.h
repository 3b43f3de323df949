#pragma once

#include "foundation/Exceptions.h"
#include "models/MTLFile.h"
#include "models/OBJFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

// Material libraries held in memory by name, standing in for the resource manager.
class LibraryTable {
public:
    void Add(const std::string& name, const std::string& text) {
        libraries[name] = std::make_unique<MTLFile>(text);
    }

    OBJFile::LibrarySource Source() {
        return [this](const std::string& name, const std::function<void(const MTLFile&)>& use) {
            requested.push_back(name);
            const auto found = libraries.find(name);
            if (found != libraries.end()) {
                use(*found->second);
            }
        };
    }

    std::vector<std::string> requested;

private:
    std::map<std::string, std::unique_ptr<MTLFile>> libraries;
};

inline OBJFile ReadObj(const std::string& text) {
    LibraryTable none;
    return OBJFile(text, none.Source());
}

// Libraries read from disk, resolved against the OBJ file's directory as the resource manager
// resolves them.
inline OBJFile::LibrarySource LibrariesBeside(const std::filesystem::path& objFile) {
    return [directory = objFile.parent_path()](const std::string& name,
                                               const std::function<void(const MTLFile&)>& use) {
        std::ifstream in(directory / name, std::ios::binary);
        if (!in) {
            return;
        }
        try {
            const MTLFile library(in, nullptr);
            use(library);
        } catch (const ParseException&) {
            // A broken library is no library, as for a failed resource.
        }
    };
}

// A stream that is not a string stream, so that readers take it block by block.
class PlainStreamBuffer : public std::streambuf {
public:
    explicit PlainStreamBuffer(std::string& text) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
};
