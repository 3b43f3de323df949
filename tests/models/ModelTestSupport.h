#pragma once

#include "foundation/Exceptions.h"
#include "models/MTLFile.h"
#include "models/OBJFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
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

// The vertices and faces of a sphere of radius 1 about the origin, as OBJ text, its triangles
// facing outwards, with `rings` rings of `segments` corners between its poles.
inline std::string SphereObj(int rings, int segments) {
    std::ostringstream text;
    text << "v 0 0 1\n";
    for (int ring = 1; ring <= rings; ++ring) {
        const double polar = std::numbers::pi * ring / (rings + 1);
        for (int segment = 0; segment < segments; ++segment) {
            const double around = 2.0 * std::numbers::pi * segment / segments;
            text << "v " << std::sin(polar) * std::cos(around) << ' '
                 << std::sin(polar) * std::sin(around) << ' ' << std::cos(polar) << "\n";
        }
    }
    text << "v 0 0 -1\n";
    const int south = rings * segments + 2;
    const auto corner = [segments](int ring, int segment) {
        return 2 + (ring - 1) * segments + segment % segments;
    };
    for (int segment = 0; segment < segments; ++segment) {
        text << "f 1 " << corner(1, segment) << ' ' << corner(1, segment + 1) << "\n";
        for (int ring = 1; ring < rings; ++ring) {
            text << "f " << corner(ring, segment) << ' ' << corner(ring + 1, segment) << ' '
                 << corner(ring + 1, segment + 1) << ' ' << corner(ring, segment + 1) << "\n";
        }
        text << "f " << south << ' ' << corner(rings, segment + 1) << ' ' << corner(rings, segment)
             << "\n";
    }
    return text.str();
}

// A stream that is not a string stream, so that readers take it block by block.
class PlainStreamBuffer : public std::streambuf {
public:
    explicit PlainStreamBuffer(std::string& text) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
};
