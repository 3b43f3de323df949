#pragma once

#include "models/MTLFile.h"
#include "models/OBJFile.h"

#include <map>
#include <memory>
#include <string>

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
